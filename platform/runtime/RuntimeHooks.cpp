/*
 * Stores the functions that the upper layer installs and hands them to the runtime; until a logger
 * is installed, messages go to standard error, one per line.
 */
#include "platform/runtime/RuntimeHooks.h"

#include <cstdio>

namespace runtime_detail {
namespace {
KeyValueCoding installedCoding;
LogFunction installedLog = nullptr;
}  // namespace

void installKeyValueCoding(KeyValueCoding coding) { installedCoding = coding; }
const KeyValueCoding& keyValueCoding() { return installedCoding; }

void installLog(LogFunction log) { installedLog = log; }

void runtimeLog(const std::string& message) {
  if (installedLog) {
    installedLog(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

}  // namespace runtime_detail
