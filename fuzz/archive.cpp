// Keyed archives: unarchived with every registered class, and as a song's chart archive (its own
// classes only).

#include <cstdint>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "songs/ChartArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NSAutoreleasePool pool;
  Ref<NSData> bytes = NSData::dataWithBytes(data, size);
  NSKeyedUnarchiver::unarchiveObjectWithData(bytes);
  chart_archive::chartsFromData(bytes);
  dropFuzzLog();
  return 0;
}
