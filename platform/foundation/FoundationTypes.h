#pragma once
// The small value types every Foundation class shares: integers of the platform's names, ranges of
// UTF-16 indexes, comparison results and string encodings.

#include <cstdint>
#include <limits>

#include "platform/runtime/TypeCode.h"

using NSInteger = long;
using NSUInteger = unsigned long;
using unichar = uint16_t;

constexpr NSInteger NSNotFound = std::numeric_limits<NSInteger>::max();

enum NSComparisonResult : NSInteger { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

enum NSStringEncoding : NSUInteger { NSASCIIStringEncoding = 1, NSUTF8StringEncoding = 4 };

struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
  friend bool operator==(const NSRange&, const NSRange&) = default;
};
BOPBOP_STRUCT(NSRange, unsigned long, unsigned long);

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return NSRange{location, length}; }
