// Hostile bytes into the readers of what a service sends back: the Base64 decoder, and the reply
// parser with the status and content readers every remote call answers through.
//
// Built as a libFuzzer target with clang; the normal test run replays the seeds in
// seeds/backend_reply/ through this same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/Networking/Backend/Base64.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (Ref<NSData> decoded = dataWithBase64EncodedString(text)) {
    // Whatever decodes must survive a round trip through the encoder unchanged.
    Ref<NSData> again = dataWithBase64EncodedString(base64Encoding(*decoded));
    if (!again || !again->isEqualToData(decoded.get())) std::abort();
  }
  id reply = BackendResponse::replyFromData(NSData::dataWithBytes(bytes, size));
  if (!reply) std::abort();  // a reply is never nil, however bad the bytes
  auto* dictionary = dynamic_cast<NSDictionary*>(reply.get());
  (void)BackendResponse::statusCodeOfReply(dictionary);
  (void)BackendResponse::statusTextOfReply(dictionary);
  id content = BackendResponse::contentOfReply(dictionary);
  if (auto* string = dynamic_cast<NSString*>(content.get()); string && string->length() == 0) std::abort();
  return 0;
}
