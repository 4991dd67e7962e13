/*
 * Reads a loosely typed value by trying it as a number first, then as text; anything else falls
 * back to false or to nothing.
 */
#include "net/Networking/Live/LiveValues.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

bool liveBoolValue(const id& value) {
  if (const auto number = castRef<NSNumber>(value)) return number->boolValue();
  if (const auto text = castRef<NSString>(value)) return text->boolValue();
  return false;
}

std::optional<float> liveFloatValue(const id& value) {
  if (const auto number = castRef<NSNumber>(value)) return number->floatValue();
  if (const auto text = castRef<NSString>(value)) return text->floatValue();
  return std::nullopt;
}
