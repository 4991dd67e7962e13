/*
 * Passes the game's song calls straight on to a streaming file player, so the game itself knows
 * only the abstract song. The file is opened before the adapter is made, and a failure is handed
 * on as nil; an adapter therefore has a player from the beginning and its methods need no null
 * check.
 */
#include "gameplay/BBHGameSongPlayer.h"

#include "songs/CCoreAudioLite/AudioQueue/VAQFilePlayer.h"

namespace {

class FileSongPlayer : public BBHGameSongPlayer {
 public:
  explicit FileSongPlayer(Ref<VAQFilePlayer> player) : player_(std::move(player)) {}

  void start() override { player_->start(); }
  void pause() override { player_->pause(); }
  void resume() override { player_->resume(); }
  void stop() override { player_->stop(); }
  double duration() override { return player_->duration(); }
  double secondsSinceStart() override { return player_->secondsSinceStart(); }

 private:
  Ref<VAQFilePlayer> player_;
};

}  // namespace

Ref<BBHGameSongPlayer> BBHGameSongPlayer::playerWithFile(const std::string& path) {
  Ref<VAQFilePlayer> player = VAQFilePlayer::createWithFile(path);
  if (!player) return nullptr;
  return makeRef<FileSongPlayer>(std::move(player));
}
