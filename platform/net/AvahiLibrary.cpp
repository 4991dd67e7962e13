#include "platform/net/AvahiLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

// Avahi's sonames (ABI 3 of both since 0.6); its headers do not spell them. The common library
// first, which the client needs.
constexpr std::array kLibraries = {"libavahi-common.so.3", "libavahi-client.so.3"};
constexpr const char* kLoss = "no local network services";

const AvahiLibrary* load() {
  static AvahiLibrary library;
  std::array<void*, kLibraries.size()> handles{};
  for (size_t i = 0; i < kLibraries.size(); ++i) {
    handles[i] = shared_library::open(kLibraries[i], kLoss);
    if (!handles[i]) return nullptr;
  }
  bool complete = true;
#define BOPBOP_AVAHI_FIND(name) \
  complete = shared_library::find(handles, "Avahi", #name, kLoss, library.name) && complete;
  BOPBOP_AVAHI_FUNCTIONS(BOPBOP_AVAHI_FIND)
#undef BOPBOP_AVAHI_FIND
  return complete ? &library : nullptr;
}

}  // namespace

const AvahiLibrary* AvahiLibrary::shared() {
  static const AvahiLibrary* library = load();
  return library;
}
