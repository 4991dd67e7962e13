#pragma once
// The start of a live-room game: the song is primed and held until every device of the room is
// ready, and the room's go starts the game on all of them at once. Without a party controller a
// live game starts like any other.

#include "platform/foundation/NSString.h"
#include "platform/runtime/Selector.h"

class BBHGameClock;

class BBHLiveStart {
 public:
  explicit BBHLiveStart(bool live) : live_(live) {}
  // The party no longer sends its go to a game that has gone.
  ~BBHLiveStart();
  BBHLiveStart(const BBHLiveStart&) = delete;
  BBHLiveStart& operator=(const BBHLiveStart&) = delete;

  bool isLive() const noexcept { return live_; }
  // In a live game with a party: starts the song, marks the game `paused` (before the party can
  // answer), asks the party to send `go` to `game` when the room is ready for the song and pauses
  // the song at once. False when the game starts alone.
  bool holdForTheGo(const id& game, Selector go, BBHGameClock& clock, const Ref<NSString>& songID, bool& paused) const;

 private:
  // Set once at making: the settings that said so are let go at teardown, before the destructor.
  const bool live_;
};
