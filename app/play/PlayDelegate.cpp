/*
 * Runs one game from launch to exit status. run() parks the plan in a static, the delegate takes
 * it at launch, sets up the window, controller and game, and starts a timer that follows each
 * heartbeat to write due screenshots and step the scripted input. The end of the game prints the
 * results and asks the application to quit; termination then tears everything down. Failures to
 * draw or to write an image are noted in a second static, which run() reads after the application
 * has returned.
 */
#include "app/play/PlayDelegate.h"

#include <algorithm>
#include <cstdio>

#include "app/play/PerfectScript.h"
#include "app/play/PlayResults.h"
#include "gameplay/BBHInfoBox.h"
#include "gameplay/KBRandomNumberGenerator.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

// UIApplicationMain makes the delegate from a class name, so the plan cannot be passed to a
// constructor. It waits here until the launch method moves it out.
PlayPlan& pendingPlan() {
  static PlayPlan plan;
  return plan;
}

// The game view could not draw or a screenshot could not be written.
bool& screenFailed() {
  static bool failed = false;
  return failed;
}

constexpr CGRect kKeysHintFrame{{0, 64}, {320, 18}};
// The hint stays for 6 seconds and then fades for 1, so it is gone 7 seconds after it is shown.
constexpr NSTimeInterval kKeysHintShown = 6.0, kKeysHintFade = 1.0;

Ref<NSMutableDictionary> settingsFor(const PlayPlan& plan, const CGRect& screen) {
  const auto settings = NSMutableDictionary::dictionary();
  const Ref<UIView> infoBox = BBHInfoBox::infoBoxWithTrack(plan.track);
  infoBox->setCenter(BBHInfoBox::centerOnScreen(screen));
  settings->setObjectForKey(plan.track, kBBHGameTrack);
  settings->setObjectForKey(NSNumber::numberWithInt(plan.level), kBBHGameDifficultyLevel);
  settings->setObjectForKey(NSNumber::numberWithInt(plan.players), kBBHGameNumberOfPlayers);
  settings->setObjectForKey(infoBox, kBBHGameInfoView);
  settings->setObjectForKey(NSNumber::numberWithUnsignedInt(plan.seed), kBBHGameRandomSeed);
  return settings;
}

}  // namespace

// The failure flag is cleared first because it is static and would carry over from an earlier run
// in the same process. A nonzero status from the application wins over the flag: 0 with a failure
// gives 1, while 3 with a failure stays 3.
int PlayDelegate::run(PlayPlan plan, bool headless, int windowScale, const char* delegateClass) {
  pendingPlan() = std::move(plan);
  screenFailed() = false;
  const int status = UIApplicationMain(delegateClass, headless, windowScale);
  return status == 0 && screenFailed() ? 1 : status;
}

bool PlayDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>&) {
  plan_ = std::move(pendingPlan());
  // takeDueScreenshots walks the times with one index and stops at the first that is not yet due.
  // Unsorted, 30 before 3 would hold back the picture at 3 until 30.
  std::sort(plan_.screenshotTimes.begin(), plan_.screenshotTimes.end());
  application->setStatusBarHidden(true);
  application->setIdleTimerDisabled(true);

  const CGRect screen = UIScreen::mainScreen()->bounds();
  window_ = makeRef<UIWindow>(screen);
  controller_ = makeRef<BBHGameController>();
  controller_->setDelegate(id(this));
  const Ref<BBHGameView> view = controller_->gameView();
  if (!view) {
    std::fprintf(stderr, "bopbop: the game view cannot draw (no OpenGL ES context)\n");
    screenFailed() = true;
    // The launch stops before any game exists; the flag set above is what turns the exit status
    // into 1.
    application->requestQuit();
    return false;
  }
  view->setFrame(screen);
  window_->addSubview(view);
  window_->makeKeyAndVisible();
  view->layoutSubviews();

  // The game and the shared generator follow the seed from setup on, so a run replays.
  KBRandomNumberGenerator::standardRandomNumberGenerator()->seed(plan_.seed);
  // Textures of every shader the theme registers load while the game is set up.
  view->setShouldPreloadTextures(true);
  // Setup must follow the seeding and come before the perfect script, which is made from the notes
  // that setup gives to the players.
  controller_->setupGameWithSettings(settingsFor(plan_, screen));
  view->setShouldPreloadTextures(false);

  const Ref<BBHGame> game = controller_->game();
  if (plan_.input == PlayPlan::Input::perfect) plan_.script = perfectScript(*game);
  // An empty script still gets an input object, which simply has nothing to send; only a person's
  // game goes without one.
  if (plan_.input != PlayPlan::Input::person) input_ = std::make_unique<ScriptedInput>(plan_.script, game, view);
  if (plan_.showKeys) showKeysHint();

  controller_->startGame();
  // Scheduled after the heartbeat with the same interval, so it fires right after each one.
  const Weak<PlayDelegate> weak(this);
  // The block holds the delegate weakly, so the timer does not keep it alive, and locks it for the
  // length of one call.
  afterHeartbeat_ = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(BBHGameController::kHeartbeatInterval, true,
                                                                        [weak](NSTimer*) {
                                                                          if (const Ref<PlayDelegate> self = weak.lock()) {
                                                                            self->afterHeartbeat();
                                                                          }
                                                                        });
  return true;
}

void PlayDelegate::applicationWillResignActive(UIApplication*) {
  if (controller_) controller_->resignActive();
}

// Screenshots come before the input step, so a picture shows the game as the heartbeat left it,
// without the touches sent in this round.
void PlayDelegate::afterHeartbeat() {
  const Ref<BBHGame> game = controller_ ? controller_->game() : nullptr;
  if (!game) return;
  takeDueScreenshots(game->gameTime());
  if (input_) input_->step();
}

// Writes every picture whose time has come, several in one call if need be. With times 3, 30.5 and
// 70 and the index at 1, a game time of 30.51 writes the second and stops at 70. The file is named
// after the requested time, not the actual one.
void PlayDelegate::takeDueScreenshots(double gameTime) {
  for (; nextScreenshot_ < plan_.screenshotTimes.size() && plan_.screenshotTimes[nextScreenshot_] <= gameTime;
       ++nextScreenshot_) {
    // Draws the current state first, so the picture does not show an earlier pass.
    UIDisplayPass::shared().runPass();
    char name[64];
    std::snprintf(name, sizeof name, "/screenshot-%.3f.png", plan_.screenshotTimes[nextScreenshot_]);
    const std::string path = plan_.screenshotFolder + name;
    UICompositor* compositor = UICompositor::shared();
    if (!compositor || !compositor->writeScreenshot(path)) {
      std::fprintf(stderr, "bopbop: cannot write %s\n", path.c_str());
      // A failed picture is only noted: the index still moves on, so it is not tried again and the
      // game continues.
      screenFailed() = true;
    }
  }
}

void PlayDelegate::showKeysHint() {
  const auto hint = makeRef<UILabel>(kKeysHintFrame);
  hint->setText(NSString::stringWithUTF8String("Shake: Left, Right, Up or Space. Pause: touch the top."));
  hint->setFont(UIFont::boldSystemFontOfSize(11));
  hint->setTextColor(UIColor::whiteColor());
  hint->setBackgroundColor(UIColor::clearColor());
  hint->setTextAlignment(UITextAlignment::center);
  // Touches on the label's area must reach the game view beneath it.
  hint->setUserInteractionEnabled(false);
  window_->addSubview(hint);
  UIView::beginAnimationsContext(nullptr, nullptr);
  UIView::setAnimationDelay(kKeysHintShown);
  UIView::setAnimationDuration(kKeysHintFade);
  hint->setAlpha(0);
  UIView::commitAnimations();
}

// The timer is stopped first so that no further screenshot or input step follows the end. Times
// reached since the last heartbeat still get their picture, and those beyond the end are reported
// on stderr without changing the exit status.
void PlayDelegate::gameDidEndCompleted(BBHGameController* controller, bool) {
  if (afterHeartbeat_) afterHeartbeat_->invalidate();
  afterHeartbeat_ = nullptr;
  controller->stopGame();
  if (const Ref<BBHGame> game = controller->game()) {
    takeDueScreenshots(game->gameTime());
    std::fputs(gameResults(*game).c_str(), stdout);
    std::fflush(stdout);
  }
  for (size_t i = nextScreenshot_; i < plan_.screenshotTimes.size(); ++i) {
    std::fprintf(stderr, "bopbop: no screenshot at %.3f s: the game ended before\n", plan_.screenshotTimes[i]);
  }
  input_ = nullptr;
  // Torn down once the run has left this heartbeat.
  UIApplication::sharedApplication()->requestQuit();
}

// Also covers a run that quits before its game has ended, or whose launch failed, so the timer and
// the controller are each tested before use.
void PlayDelegate::applicationWillTerminate(UIApplication*) {
  if (afterHeartbeat_) afterHeartbeat_->invalidate();
  if (controller_) {
    controller_->stopGame();
    controller_->teardownGame();
  }
  controller_ = nullptr;
  window_ = nullptr;
}

BOPBOP_REGISTER(PlayDelegate) {}
