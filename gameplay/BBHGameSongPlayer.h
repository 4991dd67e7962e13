#pragma once
// The song as the game uses it: started, paused, resumed and stopped, with its length and the
// position that is the game clock. The game plays its song through the streaming file player;
// tests hand the game a song whose clock they move themselves.

#include <string>

#include "platform/runtime/NSObject.h"

class BBHGameSongPlayer : public NSObject {
 public:
  // The streaming player of the file, or nil when the file cannot be played.
  static Ref<BBHGameSongPlayer> playerWithFile(const std::string& path);

  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  // Seconds of the whole song.
  virtual double duration() = 0;
  // Seconds of output since the start; 0 before it.
  virtual double secondsSinceStart() = 0;
};
