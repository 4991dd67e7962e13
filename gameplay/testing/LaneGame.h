#pragma once
// For note and lane tests: a controller whose game is a TestGame (players and times set by the
// test), so lanes and notes reach their game and its players the way they do in play.

#include <string>
#include <vector>

#include "gameplay/BBHGameController.h"
#include "gameplay/testing/TestGame.h"

class LaneGameController : public BBHGameController {
 public:
  // With its game set up (TestGame's setup does nothing more).
  static Ref<LaneGameController> make() {
    auto controller = makeRef<LaneGameController>();
    controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries({{"level", 2}}));
    return controller;
  }
  TestGame& testGame() const { return static_cast<TestGame&>(*game()); }

 protected:
  Ref<BBHGame> makeGame(const Ref<NSDictionary>& settings) override { return makeRef<TestGame>(this, settings, &log_); }

 private:
  std::vector<std::string> log_;
};
