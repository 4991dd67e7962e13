#pragma once
// A player's score timeline with their best streak and hit fraction: recorded during a game, sent
// to a friend as a keyed archive and replayed as the friend's opponent. The class names and keys
// are the archive's format.

#include <cstdint>

#include "gameplay/BBHScoreEvent.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"

class BBHGameplayRecording : public NSObject, public NSCoding {
  BOPBOP_CLASS(BBHGameplayRecording, NSObject)

  // More events than a long song can make: a larger recording is refused as hostile.
  static constexpr NSUInteger kMaximumScoreEvents = 100'000;

  BBHGameplayRecording();
  BBHGameplayRecording(NSArray* scoreEvents, int32_t bestStreak, float hitPercentage);
  static Ref<BBHGameplayRecording> recording();

  // A recording that came from another player: only a recording, its events and numbers decode;
  // anything else is logged and gives an empty recording, so the opponent replays nothing.
  static Ref<BBHGameplayRecording> recordingFromArchive(const Ref<NSData>& data);
  Ref<NSData> archivedData();

  const Ref<NSMutableArray>& scoreEvents() const noexcept { return scoreEvents_; }
  void setScoreEvents(Ref<NSMutableArray> scoreEvents);
  int32_t bestStreak() const noexcept { return bestStreak_; }
  void setBestStreak(int32_t bestStreak) noexcept { bestStreak_ = bestStreak; }
  float hitPercentage() const noexcept { return hitPercentage_; }
  void setHitPercentage(float hitPercentage) noexcept { hitPercentage_ = hitPercentage; }

  // The score of the last event; a game that never changed its score recorded 0.
  int32_t finalScore() const;

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

 private:
  Ref<NSMutableArray> scoreEvents_;
  int32_t bestStreak_ = 0;
  float hitPercentage_ = 0;
};
