// libFuzzer entry for the decoder of the room's UDP datagrams; the seeds beside it are replayed
// by net_tests through the same entry.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/Networking/Live/PartyDatagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decodePartyDatagram(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
