#pragma once
// What the runtime borrows from the layer above it: platform_foundation installs the key-value
// coding that boxes values and the logger behind NSLog when it loads. Before that the runtime
// answers nil and writes its messages to standard error.

#include <string>
#include <string_view>

#include "platform/runtime/NSObject.h"

namespace runtime_detail {

struct KeyValueCoding {
  id (*valueForKey)(NSObject* object, std::string_view key) = nullptr;
  void (*setValueForKey)(NSObject* object, const id& value, std::string_view key) = nullptr;
};

void installKeyValueCoding(KeyValueCoding coding);
const KeyValueCoding& keyValueCoding();

using LogFunction = void (*)(const std::string& message);
void installLog(LogFunction log);
void runtimeLog(const std::string& message);

}  // namespace runtime_detail
