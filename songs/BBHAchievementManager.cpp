/*
 * Keeps game records in two lists, the full history and the upload queue, and derives the awards
 * from the history. A started game appends a record to both lists; a finished game replaces that
 * last record in both and then evaluates the awards. Recorded games and new awards set flags and
 * schedule one deferred step, which writes the files first and then uploads, because the upload
 * reads its bytes back from disk. A successful reply trims the sent records from the front of the
 * queue file and gives the result to the keeper.
 */
#include "songs/BBHAchievementManager.h"

// Sections: files, recording games, matching and evaluation, the play-day streak, store and
// upload, registration.

#include <cmath>
#include <ctime>
#include <filesystem>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHCareerService.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

constexpr char kGamesFile[] = "achievements.plist";
constexpr char kGamesToSendFile[] = "achievementsToSend.plist";
constexpr char kAwardsFile[] = "awards.plist";
const Selector kStoreSelector("delayedStoreAndSend");

// Dictionaries, arrays, strings, numbers and dates only, all the way down.
bool isPlainValue(const id& value) {
  if (castRef<NSString>(value) || castRef<NSNumber>(value) || castRef<NSDate>(value)) return true;
  if (Ref<NSArray> array = castRef<NSArray>(value)) {
    for (const id& item : *array) {
      if (!isPlainValue(item)) return false;
    }
    return true;
  }
  if (Ref<NSDictionary> dictionary = castRef<NSDictionary>(value)) {
    for (const auto& [key, item] : *dictionary) {
      // One key that is not a string, at whatever depth, fails the whole value, and arrayInFile
      // then sets the file aside.
      if (!castRef<NSString>(key) || !isPlainValue(item)) return false;
    }
    return true;
  }
  return false;
}

// The file's array; empty when it is missing, set aside when it does not decode to one.
Ref<NSMutableArray> arrayInFile(const std::string& path) {
  if (!std::filesystem::exists(path)) return NSMutableArray::array();
  Ref<NSError> error;
  Ref<NSArray> list = castRef<NSArray>(PropertyListFile::propertyListWithContentsOfFile(path, NSPropertyListImmutable, &error));
  if (!list || !isPlainValue(list)) {
    // The error is still null when the file decodes but holds the wrong kind of value, hence the
    // fixed text as a fallback.
    FileData::setAsideCorruptFile(path, error ? error->localizedDescription()->utf8()
                                              : "no array of property-list values");
    return NSMutableArray::array();
  }
  // A mutable copy, because the list was decoded as immutable and the keeper appends to it.
  return NSMutableArray::arrayWithArray(list);
}

// A file's bytes and their hash under the two keys; "" and no hash when it does not exist.
void putFile(NSMutableDictionary& career, const std::string& path, std::string_view key) {
  // Something that exists but cannot be read, such as a folder of that name, is treated like a
  // missing file.
  Ref<NSData> bytes = std::filesystem::exists(path) ? FileData::dataWithContentsOfFile(path) : nullptr;
  if (!bytes) {
    career.setObjectForKey(""_ns, key);
    return;
  }
  career.setObjectForKey(bytes, key);
  // Hashes the bytes stored just above instead of reading the file again, so the two entries agree
  // even if the file is rewritten.
  career.setObjectForKey(NSString::stringWithUTF8String(md5Hex(std::string_view(static_cast<const char*>(bytes->bytes()), bytes->length()))),
                         std::string(key) + "_hash");
}

// Counts over the whole history. A record without one of the keys still counts, since an absent
// key does not rule it out.
NSUInteger countMatching(const BBHAchievementManager& keeper, std::initializer_list<std::pair<Literal, Literal>> criteria) {
  return keeper.gamesMatchingCriteria(NSDictionary::dictionaryWithEntries(criteria))->count();
}

// The civil day number of a moment in local time, so that a day across a clock change is one.
long localDayNumber(const Ref<NSDate>& date) {
  constexpr double kReferenceDateSince1970 = 978307200.0;
  // Rounding down keeps a moment before 1970 in its own second: -0.5 becomes -1, where a plain
  // cast would give 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date->timeIntervalSinceReferenceDate() + kReferenceDateSince1970));
  std::tm local{};
  localtime_r(&seconds, &local);
  // Days from 1970-01-01 to the local calendar date (proleptic Gregorian).
  long year = local.tm_year + 1900L - (local.tm_mon < 2);
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years, so year -1 falls in era -1 and not in era 0.
  long era = (year >= 0 ? year : year - 399) / 400;
  long yearOfEra = year - era * 400;
  long month = local.tm_mon + 1;
  // Years start in March here, which puts the leap day at the end and keeps the month formula free
  // of it. For 29 March the month term is (153 * 0 + 2) / 5 = 0, so the day of the year is 0 + 29
  // - 1 = 28.
  long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
  long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Shifts the origin from 1 March of year 0 to 1970-01-01. For 29 March 2026, era 5 and year 26
  // give 26 * 365 + 6 - 0 + 28 = 9524, and 730485 + 9524 - 719468 = 20541.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// ---- files ------------------------------------------------------------------------------------

std::string BBHAchievementManager::documentsFile(std::string_view name) {
  return ApplicationHome::documentsPath() + "/" + std::string(name);
}

BBHAchievementManager::BBHAchievementManager()
    : recordedGames_(arrayInFile(documentsFile(kGamesFile))),
      recordedGamesToSend_(arrayInFile(documentsFile(kGamesToSendFile))),
      awards_(NSMutableSet::set()) {
  // The file holds a list; loading it into a set merges repeated names, and entries that are not
  // strings are dropped.
  Ref<NSMutableArray> owned = arrayInFile(documentsFile(kAwardsFile));
  for (const id& award : *owned) {
    if (castRef<NSString>(award)) awards_->addObject(award);
  }
}

BBHAchievementManager::~BBHAchievementManager() {
  // With nothing scheduled, delayedStoreAndSend has already handled the last change, if there was
  // one.
  if (!storeScheduled_) return;
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(this, kStoreSelector, nullptr);
  store();  // an upload needs a living keeper, so only the files are written
}

// Makes a new keeper on each call. Two alive at once have separate lists over the same files,
// which is why send() reads the queue file again when its reply arrives.
Ref<BBHAchievementManager> BBHAchievementManager::manager() { return makeRef<BBHAchievementManager>(); }

// ---- recording games --------------------------------------------------------------------------

void BBHAchievementManager::processStartedGame(const Ref<NSDictionary>& gameSettings) {
  Ref<NSMutableDictionary> record = NSMutableDictionary::dictionary();
  // Null settings still produce a record, holding just its date.
  if (gameSettings) {
    if (id players = gameSettings->objectForKey(kBBHGameNumberOfPlayers)) record->setObjectForKey(players, "numberOfPlayers");
    for (const char* flag : {kBBHGameLiveEnabled, kBBHGameShakesDisabled}) {
      Ref<NSNumber> value = castRef<NSNumber>(gameSettings->objectForKey(flag));
      // Both flags are written as false when the settings lack them, because a missing key would
      // match a criterion of either value.
      record->setObjectForKey(NSNumber::numberWithBool(value && value->boolValue()), flag);
    }
    if (id level = gameSettings->objectForKey(kBBHGameDifficultyLevel)) record->setObjectForKey(level, "level");
    if (Ref<BBHTrack> track = castRef<BBHTrack>(gameSettings->objectForKey(kBBHGameTrack))) {
      if (track->uniqueID()) record->setObjectForKey(track->uniqueID(), "trackID");
    }
  }
  record->setObjectForKey(NSDate::date(), "datePlayed");
  recordedGames_->addObject(record);
  // The queue gets its own copy, equal to the history's record; processCompletedGame relies on
  // that equality.
  recordedGamesToSend_->addObject(NSDictionary::dictionaryWithDictionary(record));
  // hasUnsentChanges_ is left as it was: a start is stored on disk but does not cause an upload by
  // itself.
  hasUnsavedChanges_ = true;
  storeAndSend();
}

void BBHAchievementManager::processCompletedGame(const BBHFinishedGame& game) {
  Ref<NSDictionary> last = castRef<NSDictionary>(recordedGames_->lastObject());
  Ref<NSDictionary> lastToSend = castRef<NSDictionary>(recordedGamesToSend_->lastObject());
  // Both lists must end in an equal record, as a start leaves them. If they differ or one is
  // empty, no record is touched and just the awards are evaluated.
  if (last && lastToSend && last->isEqual(lastToSend.get())) {
    recordedGames_->removeLastObject();
    recordedGamesToSend_->removeLastObject();
    // The record is replaced by an extended copy, since records loaded from a file are immutable.
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithDictionary(last);
    BBHFinishedPlayerResult player = game.firstPlayerResult();
    // Completed means less than 2 seconds between the time reached and the duration: 99 of 100
    // counts, 98 does not.
    record->setObjectForKey(
        NSNumber::numberWithBool(std::fabs(game.finishedGameTime() - game.finishedGameDuration()) < 2.0), "gameCompleted");
    record->setObjectForKey(NSNumber::numberWithInt(player.score), "player1Score");
    record->setObjectForKey(NSNumber::numberWithInt(player.bestStreak), "player1BestStreak");
    record->setObjectForKey(NSNumber::numberWithInt(player.totalHit), "player1TotalHit");
    record->setObjectForKey(NSNumber::numberWithInt(static_cast<int>(player.hitFraction)), "player1HitPercentage");
    recordedGames_->addObject(record);
    recordedGamesToSend_->addObject(NSDictionary::dictionaryWithDictionary(record));
    hasUnsavedChanges_ = true;
    hasUnsentChanges_ = true;
    storeAndSend();
  }
  // The store above is merely scheduled, so awards earned here go out in the same write and
  // upload.
  evaluateProgress();
}

bool BBHAchievementManager::hasAchievement(const Ref<NSString>& award) const {
  return award && awards_->containsObject(award);
}

// ---- matching and evaluation ------------------------------------------------------------------

Ref<NSArray> BBHAchievementManager::gamesMatchingCriteria(const Ref<NSDictionary>& criteria) const {
  Ref<NSMutableArray> games = NSMutableArray::array();
  for (const id& object : *recordedGames_) {
    Ref<NSDictionary> record = castRef<NSDictionary>(object);
    if (!record) continue;
    bool matches = true;
    for (const auto& [key, wanted] : *criteria) {
      id value = record->objectForKey(key);
      // With {numberOfPlayers: 2} a record without a player count is returned too, and empty
      // criteria return the whole history. The criteria themselves must not be null.
      if (value && !value->isEqual(wanted.get())) {
        matches = false;
        break;
      }
    }
    if (matches) games->addObject(record);
  }
  return games;
}

void BBHAchievementManager::award(std::string_view id, bool earned) {
  // Awards are added and never taken away, so a rule that no longer holds has no effect on one
  // already earned.
  if (earned) awards_->addObject(NSString::stringWithUTF8String(id));
}

void BBHAchievementManager::evaluateProgress() {
  // Compared with the count at the end; as awards are not removed, an equal count means that
  // nothing new was earned and nothing needs storing.
  NSUInteger awardsBefore = awards_->count();
  NSUInteger completed = countMatching(*this, {{"gameCompleted", true}});
  award("TheRookie", completed > 0);
  // The limits are strict: > 4 is met by the fifth game, > 9 by the tenth.
  award("HighFive", completed > 4);
  award("Contender", completed > 9);
  for (const id& object : *recordedGames_) {
    Ref<NSDictionary> record = castRef<NSDictionary>(object);
    Ref<NSNumber> score = record ? castRef<NSNumber>(record->objectForKey("player1Score")) : nullptr;
    // A single score of 100000 is enough, whether or not that game was completed.
    if (score && score->longLongValue() > 99999) {
      award("HundredK", true);
      break;
    }
  }
  // When the award is already held, the pass over the history is skipped, as its result could
  // change nothing.
  if (!hasAchievement("Polaroid"_ns))
    award("Polaroid", countMatching(*this, {{"gameCompleted", true}, {"shakesDisabled", false}}) > 24);
  if (!hasAchievement("StillTapping"_ns))
    award("StillTapping", countMatching(*this, {{"gameCompleted", true}, {"shakesDisabled", true}}) > 24);
  NSUInteger onePlayer = countMatching(*this, {{"gameCompleted", true}, {"numberOfPlayers", 1}});
  award("Century", onePlayer > 99);
  award("300", onePlayer > 299);
  award("PlayingWithFire", onePlayer > 999);
  NSUInteger twoPlayers = countMatching(*this, {{"gameCompleted", true}, {"numberOfPlayers", 2}});
  award("BuddyBuddy", twoPlayers > 9);
  award("YouHaveFriends", twoPlayers > 99);
  award("Millenium", twoPlayers > 999);
  NSUInteger live = countMatching(*this, {{"gameCompleted", true}, {"liveEnabled", true}});
  award("MostWanted", live > 9);
  award("BoilingPoint", live > 99);
  award("TheRegular", live > 999);
  evaluateConsecutiveDaysPlayedAward();
  // Has to come after the other rules because it counts their awards from this same pass: 19 held
  // before plus one new one make 20 and earn it at once.
  award("Royalty", awards_->count() > 19);
  if (awards_->count() != awardsBefore) {
    hasUnsavedChanges_ = true;
    hasUnsentChanges_ = true;
    storeAndSend();
  }
}

// ---- the play-day streak ----------------------------------------------------------------------

NSInteger BBHAchievementManager::calendarDaysFromDateToDate(const Ref<NSDate>& from, const Ref<NSDate>& to) {
  // Negative when the second date lies on an earlier day. From 23:50 to 00:10 the next day is 1,
  // although 20 minutes have passed.
  return static_cast<NSInteger>(localDayNumber(to) - localDayNumber(from));
}

void BBHAchievementManager::evaluateConsecutiveDaysPlayedAward() {
  Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
  Ref<NSDate> now = NSDate::date();
  Ref<NSDate> last = castRef<NSDate>(defaults->objectForKey("lastDatePlayed"));
  Ref<NSDate> first = castRef<NSDate>(defaults->objectForKey("firstConsecutiveDatePlayed"));
  // A missing date or a skipped day starts a new run now: last played on the 28th and now the 30th
  // gives 2. The best run is left as it is.
  if (!last || !first || calendarDaysFromDateToDate(last, now) >= 2) {
    defaults->setObjectForKey(now, "firstConsecutiveDatePlayed");
  } else {
    // Both end days count: from the 28th to the 30th is 2 + 1 = 3. Another evaluation on the same
    // day gives the same number, so it does not lengthen the run.
    NSInteger run = calendarDaysFromDateToDate(first, now) + 1;
    if (run > defaults->integerForKey("consecutiveDaysPlayed")) defaults->setIntegerForKey(run, "consecutiveDaysPlayed");
  }
  NSInteger best = defaults->integerForKey("consecutiveDaysPlayed");
  award("HatTrick", best > 2);
  award("LuckyNumber", best > 6);
  award("BakersDozen", best > 12);
  award("Blackjack", best > 20);
  // Moves to the present on each evaluation, so the next gap is measured from here.
  defaults->setObjectForKey(now, "lastDatePlayed");
}

// ---- store and upload -------------------------------------------------------------------------

void BBHAchievementManager::storeAndSend() {
  // Replaces a call still pending, so a burst of changes leads to one write and at most one
  // upload.
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTargetSelectorObject(this, kStoreSelector, nullptr);
  // The pending call holds a reference to the keeper, so a short-lived one survives until its
  // store has run.
  NSDelayedPerforming::performSelectorWithObjectAfterDelay(id(this), kStoreSelector, nullptr, 0);
  storeScheduled_ = true;
}

void BBHAchievementManager::delayedStoreAndSend() {
  storeScheduled_ = false;
  store();
  if (hasUnsentChanges_) {
    send();
    // Cleared even if the service was unreachable or the upload later fails. The records stay in
    // the queue file and go with the next upload.
    hasUnsentChanges_ = false;
  }
}

void BBHAchievementManager::store() {
  if (!hasUnsavedChanges_) return;
  PropertyListFile::writeToFileAtomically(recordedGames_, documentsFile(kGamesFile), true);
  PropertyListFile::writeToFileAtomically(recordedGamesToSend_, documentsFile(kGamesToSendFile), true);
  PropertyListFile::writeToFileAtomically(awards_->allObjects(), documentsFile(kAwardsFile), true);
  // The play-day dates and the best run live in the defaults, not in the three files.
  NSUserDefaults::standardUserDefaults()->synchronize();
  hasUnsavedChanges_ = false;
}

void BBHAchievementManager::send() {
  BBHCareerService* service = BBHCareerService::sharedService();
  if (!service || !service->isGameServiceReachable()) return;
  std::string toSendPath = documentsFile(kGamesToSendFile);
  Ref<NSMutableDictionary> career = NSMutableDictionary::dictionary();
  putFile(*career, toSendPath, "achievements");
  putFile(*career, documentsFile(kAwardsFile), "awards");
  // Only what went out is taken off the queue: another keeper may have added records meanwhile.
  Ref<NSArray> sent = arrayInFile(toSendPath);
  // The callback holds its own reference, as the caller may have let go of the keeper before the
  // reply comes.
  Ref<BBHAchievementManager> keeper(this);
  service->submitCareerInformation(career, [keeper, sent, toSendPath](bool success) {
    if (!success) return;
    Ref<NSMutableArray> queued = arrayInFile(toSendPath);
    NSUInteger sentCount = 0;
    // Counts the leading records that are still the same: sent A, B against queued A, B, C gives 2
    // and leaves C. A record that has changed since then ends the count and stays queued.
    while (sentCount < sent->count() && sentCount < queued->count() &&
           queued->objectAtIndex(sentCount)->isEqual(sent->objectAtIndex(sentCount).get()))
      ++sentCount;
    for (NSUInteger i = 0; i < sentCount; ++i) queued->removeObjectAtIndex(0);
    if (queued->count() == 0) {
      // A missing file reads back as an empty queue, so no empty list needs writing.
      NSFileManager::defaultManager()->removeItemAtPathError(toSendPath);
    } else {
      PropertyListFile::writeToFileAtomically(queued, toSendPath, true);
    }
    // The keeper's list has to follow the file, or its next store would write the sent records
    // back.
    keeper->recordedGamesToSend_ = queued;
  });
}

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(BBHAchievementManager) {
  using M = BBHAchievementManager;
  cls.classMethod<&M::manager>("manager");
  cls.method<&M::processStartedGame>("processStartedGame:");
  cls.method<&M::hasAchievement>("hasAchievement:");
  cls.method<&M::gamesMatchingCriteria>("gamesMatchingCriteria:");
  cls.method<&M::evaluateProgress>("evaluateProgress");
  // Registered although private, because the delayed call reaches it by its selector.
  cls.method<&M::delayedStoreAndSend>("delayedStoreAndSend");
  cls.property<&M::recordedGames>("recordedGames");
  cls.property<&M::recordedGamesToSend>("recordedGamesToSend");
  cls.property<&M::awards>("awards");
  cls.property<&M::hasUnsavedChanges>("hasUnsavedChanges");
  cls.property<&M::hasUnsentChanges>("hasUnsentChanges");
}
