#pragma once
// The application of the play mode: one game of a song in a full-screen window, driven by the
// game controller's heartbeat. After every heartbeat the scripted input (if any) is sent and due
// screenshots are written; when the game ends the results are printed and the run ends.
//
// run() hands the plan over and runs the application (UIApplicationMain makes the delegate by
// class name; a subclass may run in its place).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/play/InputScript.h"
#include "app/play/ScriptedInput.h"
#include "gameplay/BBHGameController.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "songs/BBHTrack.h"

struct PlayPlan {
  enum class Input { person, perfect, script };

  Ref<BBHTrack> track;
  int level = 1;
  int players = 1;
  Input input = Input::perfect;
  std::vector<InputAction> script;  // for Input::script
  std::vector<double> screenshotTimes;
  std::string screenshotFolder = ".";
  uint32_t seed = 1;
  bool showKeys = false;  // a hint naming the shake keys, for a person at a window
};

class PlayDelegate : public NSObject, public UIApplicationDelegate, public BBHGameControllerDelegate {
  BOPBOP_CLASS(PlayDelegate, NSObject)
 public:
  // The exit status: UIApplicationMain's, or 1 when the game view could not draw or a screenshot
  // could not be written.
  static int run(PlayPlan plan, bool headless, int windowScale, const char* delegateClass = "PlayDelegate");

  bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options) override;
  void applicationWillResignActive(UIApplication*) override;
  void applicationWillTerminate(UIApplication*) override;
  void gameDidEndCompleted(BBHGameController* controller, bool completed) override;

 protected:
  const Ref<BBHGameController>& controller() const noexcept { return controller_; }

 private:
  void afterHeartbeat();
  void takeDueScreenshots(double gameTime);
  void showKeysHint();

  PlayPlan plan_;
  Ref<UIWindow> window_;
  Ref<BBHGameController> controller_;
  std::unique_ptr<ScriptedInput> input_;
  Ref<NSTimer> afterHeartbeat_;
  size_t nextScreenshot_ = 0;
};
