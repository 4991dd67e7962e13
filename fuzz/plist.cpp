// Property lists, binary and XML, through the guard and then read (binary lists in place) and
// written back in both formats when they were read. A binary list is also parsed by libplist:
// both readings must accept the same lists and read the same values.

#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/PropertyListDocument.h"
#include "platform/foundation/PropertyListGuard.h"
#include "platform/foundation/testing/PropertyListNodeDump.h"

namespace {

void compareWithLibplist(const Ref<NSData>& bytes) {
  const auto* start = static_cast<const uint8_t*>(bytes->bytes());
  if (!PropertyListGuard::isBinary(start, bytes->length())) return;
  PropertyListTree tree = PropertyListTree::parse(start, bytes->length(), nullptr, nullptr);
  PropertyListDocument document = PropertyListDocument::read(bytes, nullptr, nullptr);
  if (bool(tree) != bool(document)) std::abort();
  if (tree && dumpPropertyListNode(tree.root()) != dumpPropertyListNode(document.root())) std::abort();
}

}  // namespace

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
  compareWithLibplist(bytes);
  dropFuzzLog();
  return 0;
}
