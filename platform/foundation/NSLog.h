#pragma once
// The program's log: NSLog(format, args...) writes "date time.millis bopbop[pid:tid] message" to
// standard error, unless an NSLogCapture (tests) is listening, which then receives the message alone.

#include <string>
#include <string_view>

#include "platform/foundation/FormatArgument.h"

void NSLogMessage(const std::string& message);

template <class... Arguments>
void NSLog(std::string_view format, const Arguments&... arguments) {
  NSLogMessage(formatString(format, arguments...));
}
