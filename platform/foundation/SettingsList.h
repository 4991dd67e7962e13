#pragma once
// Values as settings dictionaries and scripts hand them over. A list is an NSArray, or the
// zero-based table the script bridge makes of one, a dictionary with the entries under the
// integer keys 0..n and the last index under "n"; anything else is an empty list. Read in place,
// without copying.

#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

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

// The number under the key, or nil (also for nil settings).
Ref<NSNumber> settingsNumber(const NSDictionary* settings, std::string_view key);
// Its boolean value; NO when there is none.
bool settingsBool(const NSDictionary* settings, std::string_view key);
