#pragma once
// A list as settings and scripts hand it over: an NSArray, or the zero-based table the script
// bridge makes of one, a dictionary with the entries under the integer keys 0..n and the last
// index under "n". Anything else is an empty list. Read in place, without copying.

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"

class SettingsList {
 public:
  explicit SettingsList(const id& value);

  NSUInteger count() const noexcept { return count_; }
  // nil past the end, and for an index the table leaves out.
  id objectAtIndex(NSUInteger index) const;

 private:
  Ref<NSArray> array_;
  Ref<NSDictionary> table_;
  NSUInteger count_ = 0;
};
