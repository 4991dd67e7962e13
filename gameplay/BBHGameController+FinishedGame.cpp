// The controller as the finished game that progress and awards read.

#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"

// Answers what progress and awards ask about the played game by passing each question on to the
// game the controller holds. Without a game, so also once teardown has let go of it, the answers
// are null, zero or a default result.
Ref<BBHTrack> BBHGameController::finishedTrack() const { return game_ ? game_->track() : nullptr; }

Ref<NSNumber> BBHGameController::finishedDifficultyLevel() const {
  Ref<BBHTrack> track = finishedTrack();
  return track ? track->selectedDifficultyLevel() : nullptr;
}

int32_t BBHGameController::finishedNumberOfPlayers() const { return game_ ? game_->numberOfPlayers() : 0; }

BBHFinishedPlayerResult BBHGameController::firstPlayerResult() const {
  BBHFinishedPlayerResult result;
  if (!game_) return result;
  Ref<NSArray> players = game_->players();
  Ref<BBHGamePlayer> first = players ? castRef<BBHGamePlayer>(players->firstObject()) : nullptr;
  // With no players list there is no first player either, and the untouched default result goes
  // back.
  if (!first) return result;
  result.score = first->score();
  result.numberOfNotes = first->taps() ? static_cast<int32_t>(first->taps()->count()) : 0;
  result.hitFraction = first->hitPercentage();
  result.bestStreak = first->bestStreak();
  result.totalHit = first->totalHit();
  return result;
}

double BBHGameController::finishedGameTime() const { return game_ ? game_->gameTime() : 0; }

double BBHGameController::finishedGameDuration() const { return game_ ? game_->gameDuration() : 0; }
