#pragma once
// Readers shared by the shader, its passes and deforms: a settings value that is one entry or a
// list of entries, and numbers by key.

#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

// Calls visit with the value itself when it is not a list, else with each entry in order.
template <class Visit>
void forEachSettingsEntry(const id& value, Visit&& visit) {
  if (const auto list = castRef<NSArray>(value)) {
    for (const id& entry : *list) visit(entry);
  } else if (value) {
    visit(value);
  }
}

inline Ref<NSNumber> settingsNumber(const NSDictionary* settings, std::string_view key) {
  return settings ? castRef<NSNumber>(settings->objectForKey(key)) : nullptr;
}
