/*
 * Registers the class and supplies a factory that passes its four arguments unchanged to the
 * inherited constructor and returns the new object.
 */
#include "net/Networking/BBHDownloader.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

Ref<BBHDownloader> BBHDownloader::downloadURLToDelegateSelector(const Ref<NSString>& url, const std::string& file,
                                                                const id& delegate, Selector selector) {
  return makeRef<BBHDownloader>(url, file, delegate, selector);
}

BOPBOP_REGISTER(BBHDownloader) {}
