/*
 * Runs one game from setup to teardown. Setup builds the game, start schedules a repeating timer,
 * and each beat advances the game and then checks whether it is over. Alerts pause the game, and
 * their buttons come back through one handler that tells the alerts apart by tag. Choosing to end
 * only sets a flag, which the next beat turns into the finish and the one call to the delegate.
 * teardownGame drops the game and the view but does not touch the timer, which is stopGame's to
 * end.
 */
#include "gameplay/BBHGameController.h"

#include "gameplay/BBHAutomatedGamePlayer.h"
#include "platform/foundation/FormatArgument.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCountedSet.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSTimer.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/MPVolumeSettings.h"
#include "platform/ui/UIScreen.h"

namespace {

// A text of the game in the player's language: the default string table keyed by the English text.
std::string localized(std::string_view english) { return std::string(textOf(NSLocalizedString(english, ""))); }

// Appends "name : count" lines for every object of a counted set.
void appendCounts(std::string& report, const Ref<NSCountedSet>& counts) {
  if (!counts) return;
  // Each distinct object gives one line with its count, so two live scenes read "BBHScene : 2".
  for (const id& item : *counts) report += formatString("%@ : %d\n", item, counts->countForObject(item));
}

// Texture file names come from the texture class, found by name so that the report does not
// depend on it being linked in.
Ref<NSCountedSet> loadedTextureFileNames() {
  NSObject* textureClass = NSClassFromString("BBHTexture");
  const Selector selector("loadedTextureFileNames");
  // Null, for a missing class or one without the method, is skipped by appendCounts, and the
  // report then lists entities alone.
  if (!textureClass || !textureClass->respondsToSelector(selector)) return nullptr;
  return castRef<NSCountedSet>(textureClass->performSelector(selector));
}

}  // namespace

// ---- making ----

Class* BBHGameController::gameViewClass() const { return BBHGameView::staticClass(); }

void BBHGameController::loadView() {
  // Made through the virtual gameViewClass, so a subclass changes the view without overriding
  // loadView.
  auto view = castRef<BBHGameView>(gameViewClass()->createInstance());
  // Without a GL context there is no view; the game then runs undrawn.
  if (!view || !view->initWithFrame(UIScreen::mainScreen()->applicationFrame())) return;
  view->setUserInteractionEnabled(false);
  view->setDelegate(id(this));
  setView(view);
}

Ref<BBHGame> BBHGameController::makeGame(const Ref<NSDictionary>& settings) {
  return makeRef<BBHGame>(this, settings);
}

// ---- the game's life ----

void BBHGameController::setupGameWithSettings(const Ref<NSDictionary>& settings) {
  setGameSettings(settings);
  // Asking for the view loads it if needed, so this is normally where loadView runs, before the
  // game is built.
  if (const auto view = gameView()) view->loadResources();
  // The old game is let go before the new one is built; a plain assignment would keep both alive
  // during makeGame.
  game_ = nullptr;
  game_ = makeGame(settings);
  // Runs only once game_ is set, so that whatever setup calls can reach the game through the
  // controller.
  game_->setup();
}

void BBHGameController::startGame() {
  // Both flags are cleared so that a game started again can run on and report its end again.
  gameShouldEnd_ = false;
  gameCompleted_ = false;
  // A second start replaces the heartbeat instead of adding one.
  if (heartbeatTimer_) heartbeatTimer_->invalidate();
  // The timer finds tick() by the name registered at the bottom of this file, so the two strings
  // must agree.
  heartbeatTimer_ = NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
      kHeartbeatInterval, id(this), Selector("tick:"), nullptr, true);
  // A reference of its own keeps both notifications about the same game, even if an observer
  // changes game_ in between.
  const Ref<BBHGame> game = game_;
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(BBHGameWillStartNotificationName, game);
  if (game) game->start();
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(BBHGameDidStartNotificationName, game);
}

void BBHGameController::stopGame() {
  if (heartbeatTimer_) heartbeatTimer_->invalidate();
  heartbeatTimer_ = nullptr;
  if (game_) game_->stop();
}

void BBHGameController::teardownGame() {
  // The flag is never reset, so a controller serves one game up to its teardown; the next game
  // needs a new controller.
  if (torndown_) return;
  torndown_ = true;
  // Moving empties game_ first, so anything teardown calls back into finds no game here.
  if (const Ref<BBHGame> game = std::move(game_)) game->teardown();
  // Asked before view(), which would otherwise load a view only to remove it.
  if (!isViewLoaded()) return;
  if (const auto view = gameView()) view->unloadResources();
  view()->removeFromSuperview();
  setView(nullptr);
}

void BBHGameController::enterHavocMode() {
  if (!game_) return;
  game_->enterHavocMode();
  // The mode is already on when the script's function runs; it receives this controller and the
  // multiplier 8.
  game_->callFunctionArguments("playerReachedScoreMultiplier",
                               NSArray::arrayWithVector({id(this), NSNumber::numberWithFloat(8.0f)}));
}

void BBHGameController::exitHavocMode() {
  if (game_) game_->exitHavocMode();
}

bool BBHGameController::gameShouldEnd() const {
  // Strictly greater: a game whose time equals its duration still goes on. Without a game only the
  // flag counts.
  return gameShouldEnd_ || (game_ && game_->gameTime() > game_->gameDuration());
}

void BBHGameController::resignActive() {
  // A game that an alert has already paused is left alone, so no second menu appears over that
  // alert.
  if (game_ && !game_->isPaused() && !gameCompleted_) displayGameControlsOnBehalfOfGameView(gameView().get());
}

// ---- pausing and alerts ----

void BBHGameController::pauseGame() {
  // Pauses do not nest: two calls reach the game as one pause, and a single resumeGame undoes
  // them.
  if (game_ && !game_->isPaused()) game_->pause();
}

void BBHGameController::resumeGame() {
  if (game_ && game_->isPaused()) game_->resume();
}

void BBHGameController::showAlert(const Ref<UIAlertView>& alert, int32_t tag) {
  // The tag is how alertViewClickedButtonAtIndex knows which alert was answered, so it is set
  // before the alert shows.
  alert->setTag(tag);
  alert->show();
}

void BBHGameController::displayGameControlsOnBehalfOfGameView(BBHGameView*) {
  pauseGame();
  // The end button has index 0, Volume 1 and Resume 2; the click handler depends on this order.
  showAlert(makeRef<UIAlertView>(localized("Game Paused"), "", id(this), localized("End Game"),
                                 std::vector<std::string>{localized("Volume"), localized("Resume")}),
            kPauseMenuTag);
}

void BBHGameController::showModalAlertPausingGameWithTitleBodyDismissButtonCaption(std::string title,
                                                                                   std::string body,
                                                                                   std::string dismissButtonCaption) {
  pauseGame();
  showAlert(makeRef<UIAlertView>(std::move(title), std::move(body), id(this), std::move(dismissButtonCaption),
                                 std::vector<std::string>{}),
            kModalAlertTag);
}

void BBHGameController::showChallengeIntroDialog() {
  if (!game_ || !game_->challengeMode()) return;
  // The score to beat is the final score of the opponent's recording; the opponent itself has
  // scored nothing yet. The song is read by name.
  const Ref<NSArray> players = game_->players();
  // The opponent is the second player; with fewer than two the message names a score of 0.
  const auto opponent = players && players->count() > 1 ? castRef<BBHAutomatedGamePlayer>(players->objectAtIndex(1)) : nullptr;
  const id track = game_->track();
  const id title = track ? track->valueForKey("title") : nullptr;
  showModalAlertPausingGameWithTitleBodyDismissButtonCaption(
      "Get Ready",
      formatString("Your friend scored %d points on \"%@.\"\n\nThink you can do better? Use the meter at the top "
                   "to gauge your progress. Good luck!",
                   opponent ? opponent->finalScore() : 0, title),
      "Start Game");
}

void BBHGameController::alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) {
  switch (alertView->tag()) {
    case kPauseMenuTag:
      if (buttonIndex == 0) {
        setGameShouldEnd(true);  // still paused; the next heartbeat ends the game
      } else if (buttonIndex == 1) {
        // The game stays paused behind the volume panel, and this flag asks tick() to bring the
        // menu back once the panel is gone.
        displayViewControlsOnceVolumeControlIsDimissed_ = true;
        MPVolumeSettingsAlertShow();
      } else if (buttonIndex == 2) {
        resumeGame();
      }
      break;
    case kModalAlertTag:
      // The modal alert has a single button, so the index is not looked at.
      resumeGame();
      break;
    // The leak report's button ends up here and changes nothing in the game.
    default:
      break;
  }
}

// ---- heartbeat ----

void BBHGameController::tick(NSTimer* timer) {
  // The delegate may stop the game and let go of this controller from inside the tick.
  const Ref<BBHGameController> self(this);
  // Held for the same reason: teardownGame empties game_, while this beat still needs the game.
  const Ref<BBHGame> game = game_;
  if (!game) return;
  game->tick(timer);
  // Beats go on while the game is paused, which lets this wait for the panel to close. The flag is
  // cleared first, so one closing brings one menu.
  if (game->isPaused() && !MPVolumeSettingsAlertIsVisible() && displayViewControlsOnceVolumeControlIsDimissed_) {
    displayViewControlsOnceVolumeControlIsDimissed_ = false;
    displayGameControlsOnBehalfOfGameView(gameView().get());
  }
  // Pausing is not asked about here, so End Game takes effect although the menu has left the game
  // paused.
  if (!gameCompleted_ && gameShouldEnd()) {
    game->finish();
    gameCompleted_ = true;  // before the delegate hears of it: the end is reported once
    const id target = delegate_.lock();
    // A delegate that is gone or does not implement the interface is passed over. The value is
    // true whether time ran out or the player chose to end.
    if (auto* delegate = dynamic_cast<BBHGameControllerDelegate*>(target.get())) delegate->gameDidEndCompleted(this, true);
  }
}

// ---- reports ----

void BBHGameController::reportLeaks() {
  std::string report;
  appendCounts(report, BBHGameEntity::entityInstanceCounts());
  appendCounts(report, loadedTextureFileNames());
  if (report.empty()) return;
  NSLog("LEAKS:\n%@", report);
  showAlert(makeRef<UIAlertView>("Leaks!", report, id(this), "I Will Fix It Now", std::vector<std::string>{}),
            kLeakReportTag);
}

void BBHGameController::didReceiveMemoryWarning() {
  NSLog("%s", "-[BBHGameController didReceiveMemoryWarning]");
  UIViewController::didReceiveMemoryWarning();
}

// ---- properties ----

float BBHGameController::currentFrameRate() {
  const auto view = gameView();
  return view ? view->framesPerSecond() : 0.0f;
}

Ref<NSString> BBHGameController::fingerprint() const { return game_ ? game_->scriptHash() : nullptr; }

void BBHGameController::setGameSettings(const Ref<NSDictionary>& settings) {
  // A copy, so later changes to the caller's dictionary do not show in the stored settings.
  gameSettings_ = settings ? castRef<NSDictionary>(settings->copy()) : nullptr;
}

BOPBOP_REGISTER(BBHGameController) {
  using C = BBHGameController;
  // Fixed to BBHGameView, whereas loadView asks the instance, whose class may override the answer.
  cls.classMethod("gameViewClass", []() -> Class* { return BBHGameView::staticClass(); });
  cls.property<&C::game>("game");
  cls.property<&C::gameView>("gameView");
  cls.property<&C::currentFrameRate>("currentFrameRate");
  cls.property<&C::fingerprint>("fingerprint");
  cls.property<&C::delegate, &C::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&C::gameSettings, &C::setGameSettings>("gameSettings", {.storage = PropertyStorage::Copy});
  cls.property<&C::gameShouldEnd, &C::setGameShouldEnd>("gameShouldEnd");
  cls.property<&C::didCacheScoreSubmissionToLeaderboard, &C::setDidCacheScoreSubmissionToLeaderboard>(
      "didCacheScoreSubmissionToLeaderboard");
  cls.method<&C::setupGameWithSettings>("setupGameWithSettings:");
  cls.method<&C::startGame>("startGame");
  cls.method<&C::stopGame>("stopGame");
  cls.method<&C::teardownGame>("teardownGame");
  cls.method<&C::pauseGame>("pauseGame");
  cls.method<&C::resumeGame>("resumeGame");
  cls.method<&C::enterHavocMode>("enterHavocMode");
  cls.method<&C::exitHavocMode>("exitHavocMode");
  cls.method<&C::resignActive>("resignActive");
  cls.method<&C::becomeActive>("becomeActive");
  cls.method<&C::displayGameControlsOnBehalfOfGameView>("displayGameControlsOnBehalfOfGameView:");
  cls.method("showModalAlertPausingGameWithTitle:body:dismissButtonCaption:",
             [](C* self, const Ref<NSString>& title, const Ref<NSString>& body, const Ref<NSString>& caption) {
               self->showModalAlertPausingGameWithTitleBodyDismissButtonCaption(
                   std::string(textOf(title)), std::string(textOf(body)), std::string(textOf(caption)));
             });
  cls.method<&C::showChallengeIntroDialog>("showChallengeIntroDialog");
  cls.method<&C::alertViewClickedButtonAtIndex>("alertView:clickedButtonAtIndex:");
  cls.method<&C::tick>("tick:");
  cls.method<&C::reportLeaks>("reportLeaks");
  cls.method<&C::didReceiveMemoryWarning>("didReceiveMemoryWarning");
}
