// Property lists, binary and XML, through the guard and libplist, and written back in both
// formats when they were read.

#include <cstdint>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPropertyListSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NSAutoreleasePool pool;
  Ref<NSData> bytes = NSData::dataWithBytes(data, size);
  id plist = NSPropertyListSerialization::propertyListWithDataOptionsFormatError(bytes, NSPropertyListImmutable, nullptr,
                                                                                 nullptr);
  if (plist) {
    for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
      NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(plist, format, 0, nullptr);
    }
  }
  dropFuzzLog();
  return 0;
}
