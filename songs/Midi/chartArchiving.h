#pragma once
// How the chart classes turn their native fields into archived objects and back.

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSError.h"  // for the class check of decodeObjectOfClassForKey
#include "platform/foundation/NSString.h"

// A list of objects as an archived array.
template <class T>
Ref<NSArray> archivedArray(const std::vector<Ref<T>>& objects) {
  return NSArray::arrayWithVector(std::vector<id>(objects.begin(), objects.end()));
}

// The array under the key as a list of T (empty when the key is missing); false when it is not
// an array of T.
template <class T>
bool decodeListForKey(NSCoder* coder, std::string_view key, std::vector<Ref<T>>& list) {
  list.clear();
  Ref<NSArray> array = coder->decodeObjectOfClassForKey<NSArray>(key);
  if (!array) return !coder->error();
  list.reserve(array->count());
  for (const id& object : *array) {
    Ref<T> typed = castRef<T>(object);
    if (!typed) return false;
    list.push_back(std::move(typed));
  }
  return true;
}

// Text as an archived string: empty text is stored as nil, as a chart that never set it has none.
Ref<NSString> archivedString(const std::string& text);
// The string under the key, empty when the key is missing or nil.
std::string decodeStringForKey(NSCoder* coder, std::string_view key);
