/*
 * Does date arithmetic on one number, the seconds since the reference date. The factories convert
 * their input to that scale, and comparisons and differences then work on the stored values. Only
 * the calls that involve "now" read the clock; the 1970 scale is reached by adding or subtracting
 * a fixed offset.
 */
#include "platform/foundation/NSDate.h"

#include <cmath>
#include <ctime>
#include <functional>

#include "platform/runtime/ClassBuilder.h"

namespace {
// The platform's distant dates: about 4001-01-01 and 0001-01-01.
constexpr NSTimeInterval kDistantFuture = 63113904000.0;
constexpr NSTimeInterval kDistantPast = -63114076800.0;
}  // namespace

// The default constructor reads the clock.
Ref<NSDate> NSDate::date() { return makeRef<NSDate>(); }

Ref<NSDate> NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) {
  return makeRef<NSDate>(currentTimeIntervalSinceReferenceDate() + seconds);
}

Ref<NSDate> NSDate::dateWithTimeIntervalSince1970(NSTimeInterval seconds) {
  return makeRef<NSDate>(seconds - NSTimeIntervalSince1970);
}

Ref<NSDate> NSDate::dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds) { return makeRef<NSDate>(seconds); }
Ref<NSDate> NSDate::distantFuture() { return makeRef<NSDate>(kDistantFuture); }
Ref<NSDate> NSDate::distantPast() { return makeRef<NSDate>(kDistantPast); }

// Reads the clock at each call, so the answer falls as time passes and is negative for a past
// date.
NSTimeInterval NSDate::timeIntervalSinceNow() const { return seconds_ - currentTimeIntervalSinceReferenceDate(); }

NSTimeInterval NSDate::timeIntervalSinceDate(const NSDate* other) const {
  // A null date gives 0, the same answer as an equal date.
  return other ? seconds_ - other->seconds_ : 0;
}

Ref<NSDate> NSDate::dateByAddingTimeInterval(NSTimeInterval seconds) const {
  return makeRef<NSDate>(seconds_ + seconds);
}

NSComparisonResult NSDate::compare(const NSDate* other) const {
  // A null date is compared as if it were the reference date itself.
  double theirs = other ? other->seconds_ : 0;
  return seconds_ < theirs ? NSOrderedAscending : seconds_ > theirs ? NSOrderedDescending : NSOrderedSame;
}

Ref<NSDate> NSDate::earlierDate(const Ref<NSDate>& other) const {
  // On a tie or a null argument this date is returned. The const_cast is needed because a Ref
  // holds a non-const object.
  return other && other->seconds_ < seconds_ ? other : Ref<NSDate>(const_cast<NSDate*>(this));
}

Ref<NSDate> NSDate::laterDate(const Ref<NSDate>& other) const {
  return other && other->seconds_ > seconds_ ? other : Ref<NSDate>(const_cast<NSDate*>(this));
}

// Hashes the same number that isEqualToDate compares, so equal dates hash alike.
size_t NSDate::hash() const { return std::hash<double>()(seconds_); }

std::string NSDate::description() const {
  // floor is needed for moments before 1970: -0.5 becomes -1, the second it lies in, where a plain
  // cast would round it up to 0.
  std::time_t unix = static_cast<std::time_t>(std::floor(timeIntervalSince1970()));
  std::tm utc{};
  // Fills the caller's own struct, so threads don't share a static buffer as they would with
  // gmtime.
  gmtime_r(&unix, &utc);
  // A four-digit year needs 25 characters and the closing zero.
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

BOPBOP_REGISTER(NSDate) {
  cls.classMethod<&NSDate::date>("date");
  cls.classMethod<&NSDate::dateWithTimeIntervalSinceNow>("dateWithTimeIntervalSinceNow:");
  cls.classMethod<&NSDate::dateWithTimeIntervalSince1970>("dateWithTimeIntervalSince1970:");
  cls.classMethod<&NSDate::distantFuture>("distantFuture");
  cls.method<&NSDate::timeIntervalSinceReferenceDate>("timeIntervalSinceReferenceDate");
  cls.method<&NSDate::timeIntervalSince1970>("timeIntervalSince1970");
  cls.method<&NSDate::timeIntervalSinceNow>("timeIntervalSinceNow");
  cls.method<&NSDate::timeIntervalSinceDate>("timeIntervalSinceDate:");
  cls.method<&NSDate::dateByAddingTimeInterval>("dateByAddingTimeInterval:");
  cls.method<&NSDate::compare>("compare:");
}
