/*
 * Sorts a datagram's bytes by trying the comma-separated server form first and the keyed archive
 * second. Whatever passes neither check comes back as the default, malformed result with no
 * dictionary.
 */
#include "net/Networking/Live/PartyDatagram.h"

#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr std::string_view kServerMarker = "<?,";
constexpr size_t kServerFields = 5;

// Keeps empty fields, so "a,,b" gives three. The views point into the caller's bytes and must not
// outlive them.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

// The unarchiver's class list admits a dictionary at any depth, so a nested one has to be refused
// here.
bool holdsOnlyTextAndNumbers(const NSDictionary& message) {
  for (const auto& [key, value] : message) {
    if (!dynamic_cast<const NSString*>(key.get())) return false;
    if (!dynamic_cast<const NSString*>(value.get()) && !dynamic_cast<const NSNumber*>(value.get())) return false;
  }
  return true;
}

}  // namespace

PartyDatagram decodePartyDatagram(std::string_view bytes) {
  if (bytes.starts_with(kServerMarker)) {
    const std::vector<std::string_view> fields = splitAtCommas(bytes);
    // The marker's "<?" counts as field 0, so "<?,1200,87,abc,x" has five, with the score in field
    // 1. Any other count falls through to the unarchiver.
    if (fields.size() == kServerFields) {
      return {PartyDatagram::Kind::ServerScore,
              NSDictionary::dictionaryWithEntries({{"score", NSString::stringWithUTF8String(fields[1])},
                                                   {"perfection", NSString::stringWithUTF8String(fields[2])},
                                                   {"player_id", NSString::stringWithUTF8String(fields[3])}})};
    }
  }
  const Ref<NSData> data = NSData::dataWithBytes(bytes.data(), bytes.size());
  const id root = NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(
      {NSDictionary::staticClass(), NSString::staticClass(), NSNumber::staticClass()}, data);
  const Ref<NSDictionary> message = castRef<NSDictionary>(root);
  if (!message || !holdsOnlyTextAndNumbers(*message)) return {};
  return {PartyDatagram::Kind::LocalMessage, message};
}
