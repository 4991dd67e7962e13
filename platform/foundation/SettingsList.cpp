/*
 * Reads a list in place from an array or a script table, and numbers and flags from a settings
 * dictionary. The constructor settles which container is held and how long the list is;
 * objectAtIndex relies on that.
 */
#include "platform/foundation/SettingsList.h"

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/SaturatingCast.h"

SettingsList::SettingsList(const id& value) {
  if (auto array = castRef<NSArray>(value)) {
    count_ = array->count();
    array_ = std::move(array);
  } else if (auto table = castRef<NSDictionary>(value)) {
    const auto last = castRef<NSNumber>(table->objectForKey("n"));
    const double lastIndex = last ? last->doubleValue() : -1;
    // A claimed length only bounds the look-ups, it is never allocated; a huge one is held
    // below the top of the range.
    if (lastIndex >= 0) {
      count_ = saturatingCast<NSUInteger>(lastIndex);
      // The last index 4 gives a count of 5; at the top of the range the increment would wrap to
      // 0.
      if (count_ < NSUInteger(-1)) ++count_;
      table_ = std::move(table);
    }
  }
}

id SettingsList::objectAtIndex(NSUInteger index) const {
  // Also covers the empty list, where neither container is set and the lines below would have
  // nothing to read.
  if (index >= count_) return nullptr;
  if (array_) return array_->objectAtIndex(index);
  return table_->objectForKey(id(NSNumber::numberWithUnsignedLong(index)));
}

Ref<NSNumber> settingsNumber(const NSDictionary* settings, std::string_view key) {
  return settings ? castRef<NSNumber>(settings->objectForKey(key)) : nullptr;
}

bool settingsBool(const NSDictionary* settings, std::string_view key) {
  const auto number = settingsNumber(settings, key);
  return number && number->boolValue();
}
