#pragma once
// A universally unique identifier; UUIDString is the upper-case 8-4-4-4-12 hex form.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime/NSObject.h"

class NSString;

class NSUUID : public NSObject {
  BOPBOP_CLASS(NSUUID, NSObject)

  NSUUID();  // a fresh random (version 4) identifier
  static Ref<NSUUID> UUID() { return makeRef<NSUUID>(); }
  // Nil when the text is not in the 8-4-4-4-12 hex form (either case).
  static Ref<NSUUID> UUIDWithUUIDString(std::string_view text);

  Ref<NSString> UUIDString() const;
  const std::array<uint8_t, 16>& bytes() const noexcept { return bytes_; }

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override;
  std::string description() const override;
  id copy() const override { return id(const_cast<NSUUID*>(this)); }

 private:
  std::array<uint8_t, 16> bytes_{};
};
