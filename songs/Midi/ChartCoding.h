#pragma once
// The arrays of the chart classes in keyed archives: written as arrays, read back into the
// classes' vectors. An array that holds anything but the expected class fails the decode.

#include <string_view>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSError.h"

namespace chart_coding {

template <class T>
void encodeArray(NSCoder* coder, const std::vector<Ref<T>>& objects, std::string_view key) {
  coder->encodeObjectForKey(NSArray::arrayWithVector(std::vector<id>(objects.begin(), objects.end())), key);
}

// False, with the coder failed, when the value is there but is not an array of T; a missing key
// gives an empty vector.
template <class T>
bool decodeArray(NSCoder* coder, std::string_view key, std::vector<Ref<T>>& out) {
  out.clear();
  Ref<NSArray> array = coder->decodeObjectOfClassForKey<NSArray>(key);
  if (!array) return !coder->error();
  out.reserve(array->count());
  for (const id& object : *array) {
    Ref<T> typed = castRef<T>(object);
    if (!typed) return false;
    out.push_back(std::move(typed));
  }
  return true;
}

}  // namespace chart_coding
