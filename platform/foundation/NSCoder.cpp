/*
 * Supplies the neutral half of every coder: encodes that do nothing and decodes that answer nil,
 * NO or 0. A concrete coder overrides the direction it supports and inherits the rest. The 32-bit
 * decode and the error store are built on top of those virtual calls, so they work for whichever
 * coder overrides them.
 */
#include "platform/foundation/NSCoder.h"

#include <limits>
#include <string>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSError.h"
#include "platform/runtime/ClassBuilder.h"

void NSCoder::encodeObjectForKey(const id&, std::string_view) {}
void NSCoder::encodeBoolForKey(bool, std::string_view) {}
void NSCoder::encodeInt64ForKey(int64_t, std::string_view) {}
void NSCoder::encodeDoubleForKey(double, std::string_view) {}
void NSCoder::encodeFloatForKey(float, std::string_view) {}
void NSCoder::encodeBytesLengthForKey(const uint8_t*, NSUInteger, std::string_view) {}

bool NSCoder::containsValueForKey(std::string_view) { return false; }
id NSCoder::decodeObjectForKey(std::string_view) { return nullptr; }
bool NSCoder::decodeBoolForKey(std::string_view) { return false; }
int64_t NSCoder::decodeInt64ForKey(std::string_view) { return 0; }
double NSCoder::decodeDoubleForKey(std::string_view) { return 0; }
float NSCoder::decodeFloatForKey(std::string_view) { return 0; }

const uint8_t* NSCoder::decodeBytesForKeyReturnedLength(std::string_view, NSUInteger* length) {
  // The length is optional, but when asked for it must be set, or the caller would read an
  // uninitialised count.
  if (length) *length = 0;
  return nullptr;
}

int32_t NSCoder::decodeInt32ForKey(std::string_view key) {
  int64_t value = decodeInt64ForKey(key);
  // The check comes before the narrowing, which would silently change the number: 2147483648 fails
  // the decode and answers 0, while 2147483647 passes.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    failWithError(errorWithDescription(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                       "The value for key \"" + std::string(key) + "\" does not fit 32 bits"));
    return 0;
  }
  return int32_t(value);
}

void NSCoder::failWithError(const Ref<NSError>& error) {
  // Keeps the first error, so later failures that follow from it don't hide the cause.
  if (!error_) error_ = error;
}

// Only builds the error; decodeObjectOfClassForKey passes it on to failWithError.
Ref<NSError> NSCoder::wrongClassError(std::string_view key, const char* expected) {
  return errorWithDescription(NSCocoaErrorDomain, NSCoderReadCorruptError,
                              "The value for key \"" + std::string(key) + "\" is not a " + expected);
}

BOPBOP_REGISTER(NSCoder) {}
