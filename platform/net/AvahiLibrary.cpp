#include "platform/net/AvahiLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

struct Avahi {
  using Table = AvahiLibrary;
  static constexpr const char* kName = "Avahi";
  // Avahi's sonames (ABI 3 of both since 0.6); its headers do not spell them. The common library
  // first, which the client needs.
  static constexpr std::array kSonames = {"libavahi-common.so.3", "libavahi-client.so.3"};
  static constexpr const char* kLoss = "no local network services";
};

using Loader = shared_library::OnFirstUse<Avahi>;

}  // namespace

const AvahiLibrary* AvahiLibrary::shared() { return Loader::shared(); }
