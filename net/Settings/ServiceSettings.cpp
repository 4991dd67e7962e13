/*
 * Merges two property lists into a fresh dictionary, the bundle's first and the home's second, and
 * reads single values from the result. Nothing is cached: each getter reads the files again, so
 * two getters called in a row can see different contents.
 */
#include "net/Settings/ServiceSettings.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"

namespace {

// A missing key, a value that is not a number, zero and a negative number all end at the fallback.
double positiveNumber(std::string_view key, double fallback) {
  Ref<NSNumber> number = castRef<NSNumber>(ServiceSettings::settings()->objectForKey(key));
  double value = number ? number->doubleValue() : 0.0;
  return value > 0.0 ? value : fallback;
}

}  // namespace

Ref<NSDictionary> ServiceSettings::settings() {
  auto merged = NSMutableDictionary::dictionary();
  if (Ref<NSString> bundled = NSBundle::mainBundle()->pathForResourceOfType(kFileName, "")) {
    if (Ref<NSDictionary> values = PropertyListFile::dictionaryWithContentsOfFile(std::string(textOf(bundled)))) {
      for (const auto& [key, value] : *values) merged->setObjectForKey(value, key);
    }
  }
  std::string local = ApplicationHome::homePath() + "/" + kFileName;
  if (Ref<NSDictionary> values = PropertyListFile::dictionaryWithContentsOfFile(local)) {
    // This loop has to run after the bundle's, since the later write of an equal key wins.
    for (const auto& [key, value] : *values) merged->setObjectForKey(value, key);
  }
  return merged;
}

Ref<NSString> ServiceSettings::stringForKey(std::string_view key) {
  return castRef<NSString>(settings()->objectForKey(key));
}

NSTimeInterval ServiceSettings::transferIdleTimeout() {
  return positiveNumber("transferIdleTimeout", kDefaultTransferIdleTimeout);
}

int64_t ServiceSettings::maximumReplyLength() {
  return static_cast<int64_t>(positiveNumber("maximumReplyLength", double(kDefaultMaximumReplyLength)));
}

int64_t ServiceSettings::maximumDownloadLength() {
  constexpr double kCeiling = 2147483647.0;
  double bytes = positiveNumber("maximumDownloadLength", double(kDefaultMaximumDownloadLength));
  // Limited while still a double, before the cast: 1e12 becomes 2147483647, the largest signed
  // 32-bit value.
  return static_cast<int64_t>(bytes < kCeiling ? bytes : kCeiling);
}
