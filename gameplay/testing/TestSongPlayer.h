#pragma once
// For game tests: a song whose clock the test sets, with its length, and a log of the calls the
// game makes, each with the virtual time at which it came.

#include <string>
#include <vector>

#include "gameplay/BBHGameSongPlayer.h"
#include "platform/foundation/Clock.h"

class TestSongPlayer : public BBHGameSongPlayer {
 public:
  struct Call {
    std::string name;
    double at;
  };

  void start() override { note("start"); }
  void pause() override { note("pause"); }
  void resume() override { note("resume"); }
  void stop() override { note("stop"); }
  double duration() override { return length; }
  double secondsSinceStart() override { return clock; }

  // The virtual time of the first call of that name; -1 when there was none.
  double firstAt(const std::string& name) const {
    for (const Call& call : calls) {
      if (call.name == name) return call.at;
    }
    return -1;
  }

  double length = 180;
  double clock = 0;
  std::vector<Call> calls;

 private:
  void note(std::string name) { calls.push_back({std::move(name), Clock::shared()->monotonic()}); }
};
