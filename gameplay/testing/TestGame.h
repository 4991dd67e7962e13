#pragma once
// For controller tests: a game whose clock moves 1/30 s per unpaused heartbeat, as its song
// would, with a duration, a challenge flag, players and a song set by the test, and a log of
// every call its controller makes.

#include <string>
#include <string_view>
#include <vector>

#include "gameplay/BBHGame.h"

class TestGame : public BBHGame {
 public:
  TestGame(BBHGameController* controller, const Ref<NSDictionary>& settings, std::vector<std::string>* log)
      : BBHGame(controller, settings), log_(log) {}

  void setup() override { note("setup"); }
  void start() override { note("start"); }
  void stop() override { note("stop"); }
  void teardown() override {
    note("teardown");
    BBHGame::teardown();
  }
  void tick(NSTimer*) override {
    ++ticks;
    if (isPaused()) return;
    time += 1.0 / 30;
    updateWithTimeDeltaTime(time, 1.0 / 30);
  }
  void pause() override {
    note("pause");
    BBHGame::pause();
  }
  void resume() override {
    note("resume");
    BBHGame::resume();
  }
  void finish() override { note("finish"); }
  void enterHavocMode() override {
    note("enterHavocMode");
    BBHGame::enterHavocMode();
  }
  void exitHavocMode() override {
    note("exitHavocMode");
    BBHGame::exitHavocMode();
  }
  void callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments) override {
    note("call " + std::string(name));
    lastArguments = arguments;
  }

  double gameTime() const override { return time; }
  double gameDuration() const override { return duration; }
  bool challengeMode() const override { return challenge; }
  Ref<NSArray> players() const override { return playerList; }
  Ref<BBHTrack> track() const override { return song; }

  int ticks = 0;
  double time = 0;
  double duration = 180;
  bool challenge = false;
  Ref<NSArray> playerList = NSArray::array();
  Ref<BBHTrack> song;
  Ref<NSArray> lastArguments;

 private:
  void note(std::string call) { log_->push_back(std::move(call)); }

  std::vector<std::string>* log_;
};
