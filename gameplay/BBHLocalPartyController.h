#pragma once
// What a live-room game asks of the devices of its room on the local network: one common go for
// a song. The room's party controller implements it and installs its letsParty; until then, and
// when no room is around, there is no party and the game starts on its own.

#include <functional>

#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "platform/runtime/Selector.h"

class BBHGame;

class BBHLocalPartyController {
 public:
  virtual ~BBHLocalPartyController() = default;

  // The go signal sends `selector` to `target`; a nil target forgets it.
  virtual void setGoTargetSelector(const id& target, Selector selector) = 0;
  // Waits for every device of the room to be ready for the song, then gives the go.
  virtual void justSayWhenForSong(const Ref<NSString>& uniqueID) = 0;
  // The live-play monitor's side: the selector receives an array of the other players'
  // scoreboard dictionaries whenever one of their scores changes; a nil target forgets it.
  virtual void setScoreUpdateTargetSelector(const id& target, Selector selector) = 0;
  // Nil once the target has gone.
  virtual id scoreUpdateTarget() const = 0;
  // Reports the game's first player's score and perfection rating to the room.
  virtual void sendScoreInGame(BBHGame* game) = 0;

  // +letsParty: the party of the live room, nil when there is none. The result is an object that
  // is a BBHLocalPartyController.
  static id letsParty();
  using Provider = std::function<id()>;
  static void setLetsParty(Provider provider);
};
