// The MIDI reader on one file's bytes.

#include <cstdint>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "songs/Midi/KBMidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NSAutoreleasePool pool;
  KBMidiFile::createWithBytes(data, size);
  dropFuzzLog();
  return 0;
}
