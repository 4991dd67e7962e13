#pragma once
// Property lists to and from bytes in memory: XML or binary, read with a chosen mutability.

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/PropertyListConversion.h"
#include "platform/runtime/NSObject.h"

class NSData;
class NSError;

enum NSPropertyListFormat : NSUInteger {
  NSPropertyListXMLFormat_v1_0 = 100,
  NSPropertyListBinaryFormat_v1_0 = 200,
};

class NSPropertyListSerialization {
 public:
  // Nil with the error filled when the object is not a property list.
  static Ref<NSData> dataWithPropertyListFormatOptionsError(const id& plist, NSPropertyListFormat format,
                                                           NSUInteger options, Ref<NSError>* error);
  // Nil with the error filled when the bytes are not a sound property list; `format` (optional)
  // receives the format the bytes were in.
  static id propertyListWithDataOptionsFormatError(const Ref<NSData>& data, NSPropertyListMutabilityOptions options,
                                                   NSPropertyListFormat* format, Ref<NSError>* error);
  static bool propertyListIsValidForFormat(const id& plist, NSPropertyListFormat format);
};
