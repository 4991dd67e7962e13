/*
 * Builds errors whose user info carries the readable text and hands them to callers that passed a
 * slot.
 */
#include "platform/foundation/FoundationErrors.h"

#include <cstring>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"

const char* const NSCocoaErrorDomain = "NSCocoaErrorDomain";
const char* const NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

Ref<NSError> errorWithDescription(std::string_view domain, NSInteger code, std::string_view description) {
  return NSError::errorWithDomainCodeUserInfo(
      domain, code, NSDictionary::dictionaryWithEntries({{NSLocalizedDescriptionKey, description}}));
}

bool reportError(Ref<NSError>* slot, Ref<NSError> error) {
  // A null slot means the caller wants no details, so the error is dropped.
  if (slot) *slot = std::move(error);
  return false;
}

Ref<NSError> posixError(int number, std::string_view path) {
  std::string text = std::string(path) + ": " + std::strerror(number);
  // The code is the errno value itself, so callers can compare it with ENOENT.
  return errorWithDescription(NSPOSIXErrorDomain, number, text);
}
