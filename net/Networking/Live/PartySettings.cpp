/*
 * Builds the party's settings by laying two property lists over the defaults, the bundle's first
 * and the preferences folder's second, so the later file wins key by key. Single values are
 * checked before they replace what lies under them. The default broadcast address is added last,
 * because it uses the final port.
 */
#include "net/Networking/Live/PartySettings.h"

#include <charconv>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/net/UdpSocket.h"

namespace {

constexpr std::string_view kFileName = "PartySettings.plist";

void apply(PartySettings& settings, const NSDictionary* file) {
  if (!file) return;
  if (auto port = castRef<NSNumber>(file->objectForKey("partyPort"))) {
    // The range is checked before the cast to 16 bits, which would turn 70000 into 4464.
    if (port->integerValue() > 0 && port->integerValue() <= 65535) settings.port = static_cast<uint16_t>(port->integerValue());
  }
  if (auto address = castRef<NSString>(file->objectForKey("partyBindAddress"))) {
    // Parsed only as a check, with 0 as a filler port; the text itself is what is kept.
    if (ipv4SocketAddress(address->utf8(), 0)) settings.bindAddress = address->utf8();
  }
  if (auto destinations = castRef<NSArray>(file->objectForKey("partyBroadcastDestinations"))) {
    // An array replaces the whole list under it. Entries that do not parse are dropped, so the
    // list may end up empty.
    settings.broadcastDestinations.clear();
    for (const id& entry : *destinations) {
      const auto text = castRef<NSString>(entry);
      if (auto destination = text ? socketAddressFromText(text->utf8()) : std::nullopt) {
        settings.broadcastDestinations.push_back(*destination);
      }
    }
  }
  if (auto suffix = castRef<NSString>(file->objectForKey("playerIdSuffix"))) {
    if (suffix->utf8().size() == PartySettings::kPlayerIdSuffixLength) settings.playerIdSuffix = suffix->utf8();
  }
}

}  // namespace

std::optional<sockaddr_in> socketAddressFromText(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  unsigned port = 0;
  const std::string_view digits = text.substr(colon + 1);
  // Parsing stops at the first character that is not a digit, so the end is compared too: "80x"
  // reads as 80 but leaves the x and is refused.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) return std::nullopt;
  return ipv4SocketAddress(text.substr(0, colon), static_cast<uint16_t>(port));
}

PartySettings PartySettings::read() {
  PartySettings settings;
  bool destinationsGiven = false;
  const Ref<NSBundle> bundle = NSBundle::mainBundle();
  const Ref<NSString> bundled = bundle ? bundle->pathForResourceOfType(kFileName, "") : nullptr;
  for (const std::string& path : {bundled ? bundled->utf8() : std::string(),
                                  ApplicationHome::preferencesPath() + "/" + std::string(kFileName)}) {
    if (path.empty()) continue;
    const Ref<NSDictionary> file = PropertyListFile::dictionaryWithContentsOfFile(path);
    apply(settings, file.get());
    // Notes that an array was given, not that it held a usable address: an empty array also keeps
    // the default broadcast out.
    destinationsGiven = destinationsGiven || (file && castRef<NSArray>(file->objectForKey("partyBroadcastDestinations")));
  }
  if (!destinationsGiven) settings.broadcastDestinations.push_back(*ipv4SocketAddress("255.255.255.255", settings.port));
  return settings;
}
