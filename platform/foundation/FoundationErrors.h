#pragma once
// The error domains and codes that property lists, archives and files answer with, and the one
// way they fill a caller's optional error slot.

#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSError;

extern const char* const NSCocoaErrorDomain;  // "NSCocoaErrorDomain"
extern const char* const NSPOSIXErrorDomain;  // "NSPOSIXErrorDomain"

enum : NSInteger {
  NSFileNoSuchFileError = 4,
  NSFileReadUnknownError = 256,
  NSFileWriteUnknownError = 512,
  NSPropertyListReadCorruptError = 3840,
  NSPropertyListWriteInvalidError = 3852,
  NSCoderReadCorruptError = 4864,
  NSCoderInvalidValueError = 4866,
};

// An error with the text as its localized description.
Ref<NSError> errorWithDescription(std::string_view domain, NSInteger code, std::string_view description);

// Stores the error when the caller asked for one; answers false so failures read `return fail(...)`.
bool reportError(Ref<NSError>* slot, Ref<NSError> error);

// The POSIX error of the last system call on that path.
Ref<NSError> posixError(int number, std::string_view path);
