#include "platform/foundation/NSUUID.h"

#include <cctype>
#include <random>
#include <string>

#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

NSUUID::NSUUID() {
  std::random_device device;
  for (size_t i = 0; i < bytes_.size(); i += 4) {
    uint32_t word = device();
    for (size_t k = 0; k < 4; ++k) bytes_[i + k] = uint8_t(word >> (8 * k));
  }
  bytes_[6] = uint8_t((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = uint8_t((bytes_[8] & 0x3F) | 0x80);  // the standard variant
}

Ref<NSUUID> NSUUID::UUIDWithUUIDString(std::string_view text) {
  if (text.size() != 36) return nullptr;
  auto uuid = makeRef<NSUUID>();
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i++] != '-') return nullptr;
      continue;
    }
    auto high = static_cast<unsigned char>(text[i]);
    auto low = static_cast<unsigned char>(text[i + 1]);
    if (!std::isxdigit(high) || !std::isxdigit(low)) return nullptr;
    uuid->bytes_[byte++] = uint8_t(std::stoi(std::string{char(high), char(low)}, nullptr, 16));
    i += 2;
  }
  return uuid;
}

std::string NSUUID::description() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes_[i] >> 4];
    text += kHex[bytes_[i] & 15];
  }
  return text;
}

Ref<NSString> NSUUID::UUIDString() const { return makeRef<NSString>(description()); }

bool NSUUID::isEqual(const NSObject* other) const {
  auto* uuid = dynamic_cast<const NSUUID*>(other);
  return uuid && uuid->bytes_ == bytes_;
}

size_t NSUUID::hash() const { return std::hash<std::string>()(description()); }

BOPBOP_REGISTER(NSUUID) {
  cls.classMethod<&NSUUID::UUID>("UUID");
  cls.method<&NSUUID::UUIDString>("UUIDString");
}
