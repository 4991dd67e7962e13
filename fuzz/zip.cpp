// Fuzz target: extracts its bytes as a zip archive into a fresh folder and stops the run when
// anything reached outside it (an entry beside the folder, a link resolving outside, a special
// or group/other-writable mode). Seeds: fuzz/seeds/zip/.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSLogCapture.h"
#include "songs/Zip/ZipExtraction.h"
#include "songs/testing/ZipSandbox.h"

namespace {

// Small enough that every input runs quickly, large enough for the seeds' bombs to hit them.
constexpr ZipLimits kFuzzLimits{.maxEntries = 200, .maxBytes = 4 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZipSandbox sandbox;
  if (!sandbox.valid()) return 0;
  {
    NSLogCapture quiet;  // every rejected input logs its reason
    decompressBytes(data, size, sandbox.destination().c_str(), kFuzzLimits);
  }
  for (const auto& escape : sandbox.escapes()) {
    std::fprintf(stderr, "zip extraction escaped: %s\n", escape.c_str());
    std::abort();
  }
  return 0;
}
