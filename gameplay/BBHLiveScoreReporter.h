#pragma once
// How a live-room game reports its player's running score to the live service: the live-play
// connection implements it and installs the shared one; until then, and in programs without the
// service, there is none and nothing is reported.

#include <functional>

#include "platform/runtime/NSObject.h"

class BBHGame;

class BBHLiveScoreReporter {
 public:
  virtual ~BBHLiveScoreReporter() = default;

  // Reports the game's first player's score and perfection rating; nothing without a player.
  virtual void sendScoreInGameIsFinished(BBHGame* game, bool isFinished) = 0;

  // The shared live connection (made on first use), nil when none is installed. The result is an
  // object that is a BBHLiveScoreReporter.
  static id sharedReporter();
  using Provider = std::function<id()>;
  static void setSharedReporter(Provider provider);
};
