/*
 * Turns a game's score timeline, best streak and hit fraction into a keyed archive and back.
 * Writing stores three values under fixed keys. Reading goes through recordingFromArchive, which
 * bounds the byte length, unarchives against a list of permitted classes and falls back to an
 * empty recording, so callers need no null check. During that decoding initWithCoder rejects
 * values out of range. The constructors, the setter and the decoder all replace a missing events
 * array with an empty one, which finalScore relies on.
 */
#include "gameplay/BBHGameplayRecording.h"

#include <vector>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

constexpr const char* kScoreEventsKey = "scoreEvents";
constexpr const char* kBestStreakKey = "bestStreak";
constexpr const char* kHitPercentageKey = "hitPercentage";

// Each event takes some 30 bytes in the binary form; a larger archive cannot hold a sound recording.
constexpr NSUInteger kMaximumArchiveBytes = BBHGameplayRecording::kMaximumScoreEvents * 64;

}  // namespace

BBHGameplayRecording::BBHGameplayRecording() : scoreEvents_(makeRef<NSMutableArray>()) {}

// Copies the given array, so later changes by the caller do not reach the recording; a null array
// gives an empty timeline.
BBHGameplayRecording::BBHGameplayRecording(NSArray* scoreEvents, int32_t bestStreak, float hitPercentage)
    : scoreEvents_(scoreEvents ? NSMutableArray::arrayWithArray(Ref<NSArray>(scoreEvents)) : makeRef<NSMutableArray>()),
      bestStreak_(bestStreak),
      hitPercentage_(hitPercentage) {}

Ref<BBHGameplayRecording> BBHGameplayRecording::recording() { return makeRef<BBHGameplayRecording>(); }

// Keeps the caller's array itself, unlike the constructor, so events added to it later show up
// here.
void BBHGameplayRecording::setScoreEvents(Ref<NSMutableArray> scoreEvents) {
  scoreEvents_ = scoreEvents ? std::move(scoreEvents) : makeRef<NSMutableArray>();
}

int32_t BBHGameplayRecording::finalScore() const {
  // The last event counts, not the highest: scores 150 then 120 give 120.
  Ref<BBHScoreEvent> last = scoreEvents_->count() ? castRef<BBHScoreEvent>(scoreEvents_->lastObject()) : nullptr;
  return last ? last->score() : 0;
}

void BBHGameplayRecording::encodeWithCoder(NSCoder* coder) const {
  coder->encodeInt32ForKey(bestStreak_, kBestStreakKey);
  coder->encodeFloatForKey(hitPercentage_, kHitPercentageKey);
  coder->encodeObjectForKey(scoreEvents_, kScoreEventsKey);
}

bool BBHGameplayRecording::initWithCoder(NSCoder* coder) {
  Ref<NSArray> events = coder->decodeObjectOfClassForKey<NSArray>(kScoreEventsKey);
  // Exactly 100,000 events still pass. The check comes before the copy, so an oversized array is
  // not duplicated.
  if (events && events->count() > kMaximumScoreEvents) return false;
  scoreEvents_ = events ? NSMutableArray::arrayWithArray(events) : makeRef<NSMutableArray>();
  bestStreak_ = coder->decodeInt32ForKey(kBestStreakKey);
  hitPercentage_ = coder->decodeFloatForKey(kHitPercentageKey);
  // They stand in for the friend's results on the post-game screen.
  bool resultsHold = bestStreak_ >= 0 && hitPercentage_ >= 0.0f && hitPercentage_ <= 1.0f;  // NaN fails too
  // Asking for the error last covers the three reads above.
  return resultsHold && !coder->error();
}

Ref<NSData> BBHGameplayRecording::archivedData() {
  return NSKeyedArchiver::archivedDataWithRootObject(Ref<NSObject>(this));
}

Ref<BBHGameplayRecording> BBHGameplayRecording::recordingFromArchive(const Ref<NSData>& data) {
  // NSArray also admits its subclass NSMutableArray, which is what encodeWithCoder hands to the
  // archiver.
  static const std::vector<Class*> kRecordingClasses = {BBHGameplayRecording::staticClass(), NSArray::staticClass(),
                                                        BBHScoreEvent::staticClass(), NSNumber::staticClass()};
  if (!data) return recording();
  // The limit is 100,000 x 64 = 6,400,000 bytes, tested before anything is parsed.
  if (data->length() > kMaximumArchiveBytes) {
    NSLog("A challenge recording of %lu bytes was refused: too large to replay", static_cast<unsigned long>(data->length()));
    return recording();
  }
  Ref<NSError> error;
  id root = NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(kRecordingClasses, data, &error);
  Ref<BBHGameplayRecording> decoded = castRef<BBHGameplayRecording>(root);
  // Reached for unreadable data and for a root of another class; the error may be unset, hence the
  // fallback text.
  if (!decoded) {
    NSLog("A challenge recording was refused: %@", error ? error->localizedDescription() : makeRef<NSString>("not a recording"));
    return recording();
  }
  return decoded;
}

BOPBOP_REGISTER(BBHGameplayRecording) {
  using R = BBHGameplayRecording;
  cls.classMethod<&R::recording>("recording");
  cls.property<&R::scoreEvents, &R::setScoreEvents>("scoreEvents", {.storage = PropertyStorage::Retain});
  cls.property<&R::bestStreak, &R::setBestStreak>("bestStreak");
  cls.property<&R::hitPercentage, &R::setHitPercentage>("hitPercentage");
  cls.method<&R::finalScore>("finalScore");
}
