#pragma once
// A reference between the objects of a keyed archive, as it appears when an archive is read as
// a plain property list.

#include <cstdint>

#include "platform/runtime/NSObject.h"

class KeyedArchiveUID : public NSObject {
  BOPBOP_CLASS(KeyedArchiveUID, NSObject)

  explicit KeyedArchiveUID(uint64_t value = 0) : value_(value) {}
  uint64_t value() const noexcept { return value_; }

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override { return size_t(value_); }
  std::string description() const override;
  id copy() const override { return id(const_cast<KeyedArchiveUID*>(this)); }

 private:
  uint64_t value_;
};
