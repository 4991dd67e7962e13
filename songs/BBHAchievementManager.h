#pragma once
// The award keeper: records every game started and finished, evaluates the award rules over
// that history, keeps the earned awards and uploads history and awards to the game service.
// Its state lives in Documents ("achievements.plist", "achievementsToSend.plist",
// "awards.plist") and in three user defaults. Short-lived; main thread only.

#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHFinishedGame.h"

class BBHAchievementManager : public NSObject {
  BOPBOP_CLASS(BBHAchievementManager, NSObject)

  // init: loads the three files; a missing one gives an empty list.
  BBHAchievementManager();
  // A store still scheduled runs at once.
  ~BBHAchievementManager() override;
  static Ref<BBHAchievementManager> manager();

  // A game being set up, from its game settings.
  void processStartedGame(const Ref<NSDictionary>& gameSettings);
  // Completes the last record, then evaluates the awards.
  void processCompletedGame(const BBHFinishedGame& game);
  bool hasAchievement(const Ref<NSString>& award) const;

  // The records in order whose every criteria key is absent or equal.
  Ref<NSArray> gamesMatchingCriteria(const Ref<NSDictionary>& criteria) const;
  void evaluateProgress();
  void evaluateConsecutiveDaysPlayedAward();

  const Ref<NSMutableArray>& recordedGames() const noexcept { return recordedGames_; }
  const Ref<NSMutableArray>& recordedGamesToSend() const noexcept { return recordedGamesToSend_; }
  const Ref<NSMutableSet>& awards() const noexcept { return awards_; }
  bool hasUnsavedChanges() const noexcept { return hasUnsavedChanges_; }
  bool hasUnsentChanges() const noexcept { return hasUnsentChanges_; }

  static std::string documentsFile(std::string_view name);
  // Whole calendar days (local time) from one date to the other.
  static NSInteger calendarDaysFromDateToDate(const Ref<NSDate>& from, const Ref<NSDate>& to);

 private:
  void storeAndSend();
  void delayedStoreAndSend();
  void store();
  void send();
  void award(std::string_view id, bool earned);

  Ref<NSMutableArray> recordedGames_;
  Ref<NSMutableArray> recordedGamesToSend_;
  Ref<NSMutableSet> awards_;
  bool hasUnsavedChanges_ = false;
  bool hasUnsentChanges_ = false;
  bool storeScheduled_ = false;
};
