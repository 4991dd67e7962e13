#pragma once
// The deployment's service settings: endpoints, application key and secret, and the limits of
// remote transfers. They come from "ServiceSettings.plist" in the bundle, and each key that the
// same file in the application home holds overrides the bundle's (tests write one there with
// endpoints on 127.0.0.1). Read anew on every call, so a changed file counts at once.
//
// Keys: "appEndpoint", "apiKey", "apiSecret", "liveEndpoint" (strings); "transferIdleTimeout"
// (seconds without any bytes moving before a transfer fails, default 60); "maximumReplyLength"
// (bytes a remote call's reply may have, default 4 MiB); "maximumDownloadLength" (bytes one
// downloaded file may have, default 256 MiB; kept below 2 GiB, the byte counters are 32-bit).

#include <cstdint>
#include <string_view>

#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSDictionary;
class NSString;

class ServiceSettings {
 public:
  static constexpr const char* kFileName = "ServiceSettings.plist";
  static constexpr NSTimeInterval kDefaultTransferIdleTimeout = 60.0;
  static constexpr int64_t kDefaultMaximumReplyLength = 4 * 1024 * 1024;
  static constexpr int64_t kDefaultMaximumDownloadLength = 256 * 1024 * 1024;

  static Ref<NSDictionary> settings();
  static Ref<NSString> stringForKey(std::string_view key);  // nil when absent or not text
  static NSTimeInterval transferIdleTimeout();
  static int64_t maximumReplyLength();
  static int64_t maximumDownloadLength();
};
