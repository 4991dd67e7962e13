#pragma once
// The screen controller that owns one game: it makes the game view, builds and sets up the game
// from its settings, drives every frame with the heartbeat timer, shows the pause menu and the
// modal in-game alerts, decides when the game has ended and tells its delegate once.
//
//   making · the game's life · pausing and alerts · heartbeat · reports · the finished game ·
//   properties

#include <cstdint>
#include <string>
#include <string_view>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameView.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIViewController.h"
#include "scene/BBHFrameRateSource.h"
#include "songs/BBHFinishedGame.h"

class BBHGameController;

// The owner of a game controller (the application delegate), told when the game has ended.
class BBHGameControllerDelegate {
 public:
  virtual ~BBHGameControllerDelegate() = default;
  virtual void gameDidEndCompleted(BBHGameController* controller, bool completed) = 0;
};

// Posted around the game's start; the object is the game.
inline constexpr char BBHGameWillStartNotificationName[] = "BBHGameWillStartNotificationName";
inline constexpr char BBHGameDidStartNotificationName[] = "BBHGameDidStartNotificationName";

class BBHGameController : public UIViewController,
                          public UIAlertViewDelegate,
                          public BBHGameViewDelegate,
                          public BBHFinishedGame,
                          public BBHFrameRateSource {
  BOPBOP_CLASS(BBHGameController, UIViewController)

  static constexpr int32_t kPauseMenuTag = 1;
  static constexpr int32_t kLeakReportTag = 2;
  static constexpr int32_t kModalAlertTag = 3;
  // 1/30 s computed in single precision, then widened: 0.0333333350718021 s.
  static constexpr double kHeartbeatInterval = static_cast<double>(1.0f / 30.0f);

  // ---- making ----
  // initWithNibName:bundle: without an interface file.
  BBHGameController() = default;
  // The class of the game view, made by loadView.
  virtual Class* gameViewClass() const;
  // The game view on the application frame, touches off until the view turns them on.
  void loadView() override;

  // ---- the game's life ----
  void setupGameWithSettings(const Ref<NSDictionary>& settings);
  void startGame();
  void stopGame();
  // Once per controller; later calls do nothing.
  void teardownGame();
  void enterHavocMode();
  void exitHavocMode();
  // Set, or the game has run past its duration.
  bool gameShouldEnd() const;
  void setGameShouldEnd(bool gameShouldEnd) noexcept { gameShouldEnd_ = gameShouldEnd; }
  // The application is about to become inactive: a running game shows its pause menu.
  void resignActive();
  void becomeActive() {}

  // ---- pausing and alerts ----
  void pauseGame();
  void resumeGame();
  // The pause menu.
  void displayGameControlsOnBehalfOfGameView(BBHGameView* gameView) override;
  // Pauses; the alert's one button resumes.
  void showModalAlertPausingGameWithTitleBodyDismissButtonCaption(std::string title, std::string body,
                                                                   std::string dismissButtonCaption);
  void showChallengeIntroDialog();
  void alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) override;

  // ---- heartbeat ----
  void tick(NSTimer* timer);

  // ---- reports ----
  // Live entities and loaded textures, by class and file name; nothing when there are none.
  void reportLeaks();
  void didReceiveMemoryWarning() override;

  // ---- the finished game, for progress and awards (BBHGameController+FinishedGame.cpp) ----
  Ref<BBHTrack> finishedTrack() const override;
  Ref<NSNumber> finishedDifficultyLevel() const override;
  int32_t finishedNumberOfPlayers() const override;
  BBHFinishedPlayerResult firstPlayerResult() const override;
  double finishedGameTime() const override;
  double finishedGameDuration() const override;
  Ref<NSDictionary> finishedGameSettings() const override { return gameSettings_; }

  // ---- properties ----
  const Ref<BBHGame>& game() const noexcept { return game_; }
  Ref<BBHGameView> gameView() { return castRef<BBHGameView>(view()); }
  float currentFrameRate() override;
  Ref<NSString> fingerprint() const;
  // Weak: an object that implements BBHGameControllerDelegate.
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  const Ref<NSDictionary>& gameSettings() const noexcept { return gameSettings_; }
  void setGameSettings(const Ref<NSDictionary>& settings);
  bool didCacheScoreSubmissionToLeaderboard() const noexcept { return didCacheScoreSubmissionToLeaderboard_; }
  void setDidCacheScoreSubmissionToLeaderboard(bool cached) noexcept { didCacheScoreSubmissionToLeaderboard_ = cached; }

 protected:
  // initWithGameController:settings: of the game.
  virtual Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings);

 private:
  void showAlert(const Ref<UIAlertView>& alert, int32_t tag);

  Ref<BBHGame> game_;
  Ref<NSTimer> heartbeatTimer_;
  bool gameShouldEnd_ = false;
  bool gameCompleted_ = false;
  bool displayViewControlsOnceVolumeControlIsDimissed_ = false;
  bool didCacheScoreSubmissionToLeaderboard_ = false;
  bool torndown_ = false;
  Weak<NSObject> delegate_;
  Ref<NSDictionary> gameSettings_;
};
