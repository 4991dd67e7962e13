// The application delegate's game road: the loading shield over the menus, the game set up under
// it, the menus taken away and the game started, the shield lifted by the game, and at the end
// the menus back with the post-game screen (or the live room).
//
//   start (shield, info box, spinner) · +0.1 s set up · +0.1 s menus off, start · the game's
//   removeLoadingView: · game end

#include "app/shell/BBHAppDelegate.h"
#include "gameplay/BBHInfoBox.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/CallSite.h"
#include "songs/BBHAchievementManager.h"
#include "songs/BBHGameSettingsKeys.h"
#include "songs/BBHTheme.h"
#include "songs/BBHUnlockTreeManager.h"

namespace {

// The delay returns control to the run loop, so the shield can be drawn before the set up occupies
// the thread.
constexpr NSTimeInterval kSetupDelay = 0.1;
constexpr NSTimeInterval kRemoveMenusDelay = 0.1;
constexpr NSTimeInterval kSpinnerFadeDuration = 1.0;
// Measured in points from the lower edge of the info box to the centre of the spinner.
constexpr CGFloat kSpinnerBelowInfoBox = 25;

// The origin counts too: a rectangle at (10, 20) of size 100 by 40 has its centre at (60, 40).
CGPoint centreOf(const CGRect& rect) {
  return CGPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

// Missing settings, a missing entry or one that is not a number all count as an ordinary game.
bool isLiveGame(const NSDictionary* settings) {
  const auto live = settings ? castRef<NSNumber>(settings->objectForKey(kBBHGameLiveEnabled)) : nullptr;
  return live && live->boolValue();
}

}  // namespace

void BBHAppDelegate::startGameWithSettings(const Ref<NSDictionary>& settings) {
  if (!settings || gameInProgress_) return;
  // Set before anything is built and cleared only in gameDidEndCompleted, so a second tap during
  // the delays below cannot start another game.
  gameInProgress_ = true;
  const Ref<BBHAppDelegate> self(this);
  // Touches stay off for the whole window until removeLoadingView turns them on again.
  window_->setUserInteractionEnabled(false);

  const auto track = castRef<BBHTrack>(settings->objectForKey(kBBHGameTrack));
  const auto level = castRef<NSNumber>(settings->objectForKey(kBBHGameDifficultyLevel));
  // Without a track, or when the track has no theme for the level, the default theme supplies the
  // background. Should that be nil as well, the shield is made without one.
  Ref<BBHTheme> theme = track ? track->themeForDifficultyLevel(level) : nullptr;
  if (!theme) theme = BBHTheme::defaultTheme();
  loadingView_ = makeRef<BBHLoadingShieldView>(theme ? theme->defaultBackgroundWithSettings(settings) : nullptr);
  const CGPoint windowCentre = centreOf(window_->bounds());
  loadingView_->setCenter(windowCentre);
  // Later subviews lie on top, so the order shield, info box, spinner keeps the last two visible.
  window_->addSubview(loadingView_);

  infoBox_ = BBHInfoBox::infoBoxWithTrack(track);
  infoBox_->setCenter(BBHInfoBox::centerOnScreen(window_->bounds()));
  window_->addSubview(infoBox_);

  loadingSpinner_ = makeRef<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
  const CGRect box = infoBox_->frame();
  // A box at y 100 with height 200 puts the spinner's centre at 100 + 200 + 25 = 325.
  loadingSpinner_->setCenter(CGPointMake(infoBox_->center().x, box.origin.y + box.size.height + kSpinnerBelowInfoBox));
  window_->addSubview(loadingSpinner_);
  loadingSpinner_->startAnimating();

  // The info box is added to a copy, so the caller's dictionary stays free of a view that belongs
  // to this one start.
  auto loading = castRef<NSMutableDictionary>(settings->mutableCopy());
  loading->setObjectForKey(infoBox_, kBBHGameInfoView);
  NSDelayedPerforming::performAfterDelay(self, Selector("startLoadingGameWithSettings:"), loading, kSetupDelay,
                                         [self, loading] { self->startLoadingGameWithSettings(loading); });
}

void BBHAppDelegate::startLoadingGameWithSettings(const Ref<NSDictionary>& settings) {
  const Ref<BBHAppDelegate> self(this);
  // The member is emptied before the teardown, so a call back into the delegate meanwhile finds no
  // current game.
  if (const Ref<BBHGameController> previous = std::move(gameController_)) previous->teardownGame();
  gameController_ = makeRef<BBHGameController>();
  gameController_->setDelegate(self);
  const Ref<BBHGameView> gameView = gameController_->gameView();
  if (gameView) {
    // Index 0 lies beneath the menus and the shield, so the game is set up out of sight.
    window_->insertSubviewAtIndex(gameView, 0);
    // Preloading is on only around setupGameWithSettings, and is switched off again right after
    // it.
    gameView->setShouldPreloadTextures(true);
  }
  gameController_->setupGameWithSettings(settings);
  if (gameView) gameView->setShouldPreloadTextures(false);
  // Reads the settings from the controller, not the dictionary passed in, so it has to follow the
  // set up.
  makeRef<BBHAchievementManager>()->processStartedGame(gameController_->gameSettings());
  NSDelayedPerforming::performAfterDelay(self, Selector("removeRootViewController:"), nullptr, kRemoveMenusDelay,
                                         [self] { self->removeRootViewController(nullptr); });
}

// Runs under the shield, which stays until the game asks for removeLoadingView. The spinner fades
// while the menus are taken down, and spinnerFadeDidStop removes it afterwards.
void BBHAppDelegate::removeRootViewController(const id&) {
  const Ref<BBHAppDelegate> self(this);
  if (loadingSpinner_) {
    window_->bringSubviewToFront(loadingSpinner_);
    UIView::beginAnimationsContext(nullptr, nullptr);
    UIView::setAnimationDuration(kSpinnerFadeDuration);
    UIView::setAnimationDelegate(self);
    UIView::setAnimationDidStopSelector(Selector("spinnerFadeDidStop:finished:context:"));
    loadingSpinner_->setAlpha(0);
    UIView::commitAnimations();
  }
  if (BBHRootContainer* container = root()) {
    if (const Ref<UIView> view = container->containerView()) view->removeFromSuperview();
    static const CallSite<void(bool)> viewDidDisappear("viewDidDisappear:");
    // The current screen is fetched and told of its disappearance before the stack is dropped,
    // while the container can still name it.
    const Ref<UIViewController> screen = container->currentContentViewController();
    if (screen && screen->respondsToSelector(viewDidDisappear.selector())) viewDidDisappear(screen.get(), false);
    container->deallocateViewControllerStack();
  }
  if (gameController_) gameController_->startGame();
}

void BBHAppDelegate::spinnerFadeDidStop(const Ref<NSString>&, const id&, void*) {
  // Moving the reference out empties the member, so a repeated call does nothing.
  if (const Ref<UIActivityIndicatorView> spinner = std::move(loadingSpinner_)) spinner->removeFromSuperview();
}

void BBHAppDelegate::removeLoadingView(const id&) {
  if (const Ref<BBHLoadingShieldView> shield = std::move(loadingView_)) shield->removeFromSuperview();
  if (const Ref<UIView> box = std::move(infoBox_)) box->removeFromSuperview();
  window_->setUserInteractionEnabled(true);
}

// Stops the game, records its result, then brings back the menus and picks the next screen. The
// completed flag is not used: a live game is judged by its time instead. gameController_ is not
// cleared here; the next startLoadingGameWithSettings tears the old game down.
void BBHAppDelegate::gameDidEndCompleted(BBHGameController* controller, bool) {
  if (!controller) return;
  // Both references keep the controller and the delegate alive to the end, whatever the calls
  // below release.
  const Ref<BBHGameController> ended(controller);
  const Ref<BBHAppDelegate> self(this);
  ended->stopGame();
  makeRef<BBHAchievementManager>()->processCompletedGame(*ended);
  const Ref<NSDictionary>& settings = ended->gameSettings();
  const bool live = isLiveGame(settings.get());
  if (live) {
    const Ref<BBHGame>& game = ended->game();
    // A game stopped at 80 of 120 is reported as aborted, one that reached 120 of 120 as finished.
    if (game && game->gameTime() < game->gameDuration()) {
      services().sendLiveScoreAborted(game.get());
    } else if (game) {
      services().sendLiveScoreFinished(game.get());
    }
  } else {
    makeRef<BBHUnlockTreeManager>()->processCompletedGame(*ended);
  }

  BBHRootContainer* container = root();
  if (container) {
    // The menus come back above the game view before that view is removed, so the window is not
    // left bare in between.
    if (const Ref<UIView> view = container->containerView()) window_->addSubview(view);
    container->workAroundWeirdUIKitHomeButtonBug();
  }
  if (const Ref<BBHGameView> gameView = ended->gameView()) gameView->removeFromSuperview();
  // Cleared before the next screen is set, so that screen can start a game straight away.
  gameInProgress_ = false;
  if (container && live) {
    const auto room = castRef<NSDictionary>(settings->objectForKey("liveRoomInfo"));
    // Without a room screen from the services, the content the container already had stays in
    // place.
    if (const Ref<UIViewController> screen = services().liveRoomScreen(room, container->currentContentViewController())) {
      container->replaceContentViewWith(screen);
    }
  } else if (container) {
    container->postGameSummaryForGameController(ended.get());
  }
  // Comes last, so the hook sees the menus and the post-game screen in place.
  if (runHooks_.gameEnded) runHooks_.gameEnded(*ended);
}
