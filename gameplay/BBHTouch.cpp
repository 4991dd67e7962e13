/*
 * Makes, compares and archives a finger's touch, and registers its class with the runtime. Encoder
 * and decoder share one set of keys and store a position as raw bytes, so both must change
 * together. The UITouch and the lock are not archived; a decoded touch gets a new UITouch and
 * starts unlocked.
 */
#include "gameplay/BBHTouch.h"

#include <bit>
#include <cstring>

#include "platform/foundation/FormatArgument.h"
#include "platform/foundation/NSCoder.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

constexpr const char* kPosKey = "pos";
constexpr const char* kLastPosKey = "lastPos";
constexpr const char* kTimeStartedKey = "timeStarted";
constexpr const char* kTimeLastModifiedKey = "timeLastModified";
constexpr const char* kTapCountKey = "tapCount";

// A position is stored as its two floats' bytes, x first, as the device (little-endian) has them.
static_assert(std::endian::native == std::endian::little && sizeof(vec2_s) == 8);

void encodePosition(NSCoder* coder, vec2_s position, const char* key) {
  coder->encodeBytesLengthForKey(reinterpret_cast<const uint8_t*>(&position), sizeof position, key);
}

// False when the key does not hold exactly one position's bytes.
bool decodePosition(NSCoder* coder, const char* key, vec2_s& position) {
  NSUInteger length = 0;
  const uint8_t* bytes = coder->decodeBytesForKeyReturnedLength(key, &length);
  // A missing key and a wrong size are both refused, so the copy never reads past the stored
  // bytes.
  if (!bytes || length != sizeof position) return false;
  // memcpy puts no demand on the alignment of the coder's bytes, which reading them through a cast
  // to vec2_s would.
  std::memcpy(&position, bytes, sizeof position);
  return true;
}

}  // namespace

Ref<BBHTouch> BBHTouch::touchWithPosLastPosTapsTimeStartedSystemTouch(vec2_s pos, vec2_s lastPos, int32_t taps,
                                                                      double timeStarted, UITouch* systemTouch) {
  return makeRef<BBHTouch>(pos, lastPos, taps, timeStarted, systemTouch);
}

bool BBHTouch::hasSameSystemTouchAs(const BBHTouch& other) const {
  // Two touches without a UITouch do not count as the same, although two null references would
  // compare equal.
  const Ref<UITouch> finger = systemTouch();
  return finger && finger == other.systemTouch();
}

void BBHTouch::encodeWithCoder(NSCoder* coder) const {
  encodePosition(coder, pos_, kPosKey);
  encodePosition(coder, lastPos_, kLastPosKey);
  coder->encodeDoubleForKey(timeStarted_, kTimeStartedKey);
  coder->encodeDoubleForKey(timeLastModified_, kTimeLastModifiedKey);
  coder->encodeInt32ForKey(tapCount_, kTapCountKey);
}

bool BBHTouch::initWithCoder(NSCoder* coder) {
  // The two positions decide success. If only the second fails, pos_ has already been overwritten,
  // so a false return leaves the touch half changed.
  if (!decodePosition(coder, kPosKey, pos_) || !decodePosition(coder, kLastPosKey, lastPos_)) return false;
  timeStarted_ = coder->decodeDoubleForKey(kTimeStartedKey);
  timeLastModified_ = coder->decodeDoubleForKey(kTimeLastModifiedKey);
  tapCount_ = coder->decodeInt32ForKey(kTapCountKey);
  // A new object makes the decoded touch differ from the one it was encoded from when
  // hasSameSystemTouchAs compares them.
  decodedSystemTouch_ = makeRef<UITouch>();
  systemTouch_ = decodedSystemTouch_;
  lockedObject_ = nullptr;
  return true;
}

std::string BBHTouch::description() const {
  return formatString(
      "<BBHTouch: pos = (%f,%f), lastPos = (%f,%f), timeStarted = %f, timeLastModified = %f, tapCount = %d>", pos_.x,
      pos_.y, lastPos_.x, lastPos_.y, timeStarted_, timeLastModified_, tapCount_);
}

BOPBOP_REGISTER(BBHTouch) {
  using T = BBHTouch;
  cls.classMethod<&T::touchWithPosLastPosTapsTimeStartedSystemTouch>("touchWithPos:lastPos:taps:timeStarted:systemTouch:");
  cls.property<&T::pos, &T::setPos>("pos");
  cls.property<&T::lastPos, &T::setLastPos>("lastPos");
  cls.property<&T::tapCount, &T::setTapCount>("tapCount");
  // Registered with a getter alone, as are systemTouch and isLocked; a lock is set through
  // lockToObject.
  cls.property<&T::timeStarted>("timeStarted");
  cls.property<&T::timeLastModified, &T::setTimeLastModified>("timeLastModified");
  cls.property<&T::systemTouch>("systemTouch");
  cls.property<&T::isLocked>("isLocked");
  cls.method<&T::lockToObject>("lockToObject:");
}
