/*
 * Wraps a single number of seconds, set by the constructor and not changed afterwards. Each
 * operation that yields another moment returns a date object rather than altering this one, so
 * dates can be shared freely between holders.
 */
#pragma once
// A moment: seconds since the reference date 2001-01-01 00:00:00 UTC. "Now" is
// currentTimeIntervalSinceReferenceDate() (CurrentTime.h).

#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSDate : public NSObject {
  BOPBOP_CLASS(NSDate, NSObject)

  NSDate() : seconds_(currentTimeIntervalSinceReferenceDate()) {}
  // Explicit, so a bare number, which might count from 1970, does not turn into a date unnoticed.
  explicit NSDate(NSTimeInterval sinceReferenceDate) : seconds_(sinceReferenceDate) {}

  static Ref<NSDate> date();
  static Ref<NSDate> dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
  static Ref<NSDate> dateWithTimeIntervalSince1970(NSTimeInterval seconds);
  static Ref<NSDate> dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds);
  static Ref<NSDate> distantFuture();
  static Ref<NSDate> distantPast();

  NSTimeInterval timeIntervalSinceReferenceDate() const noexcept { return seconds_; }
  // Adds the distance between the two epochs, so the reference date itself answers 978307200.
  NSTimeInterval timeIntervalSince1970() const noexcept { return seconds_ + NSTimeIntervalSince1970; }
  NSTimeInterval timeIntervalSinceNow() const;
  NSTimeInterval timeIntervalSinceDate(const NSDate* other) const;
  Ref<NSDate> dateByAddingTimeInterval(NSTimeInterval seconds) const;
  NSComparisonResult compare(const NSDate* other) const;
  Ref<NSDate> earlierDate(const Ref<NSDate>& other) const;
  Ref<NSDate> laterDate(const Ref<NSDate>& other) const;
  // Exact comparison, fractions included: two dates within the same second can print alike and
  // still be unequal.
  bool isEqualToDate(const NSDate* other) const { return other && other->seconds_ == seconds_; }

  // The cast gives null for an object that is no date, which then compares as unequal.
  bool isEqual(const NSObject* other) const override { return isEqualToDate(dynamic_cast<const NSDate*>(other)); }
  size_t hash() const override;
  std::string description() const override;  // "2001-01-01 00:00:00 +0000"
  // The value can't change after construction, so the copy is the same object.
  id copy() const override { return id(const_cast<NSDate*>(this)); }

 private:
  // May be negative, for moments before 2001, and carries fractions of a second.
  NSTimeInterval seconds_;
};
