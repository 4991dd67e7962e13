#pragma once
// One libplist tree, owned: parsed from bytes (binary or XML, checked by PropertyListGuard
// first) or built by the converters, and written back as bytes in either format.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <plist/plist.h>

#include "platform/runtime/NSObject.h"

class NSError;

enum class PropertyListEncoding { XML, Binary };

class PropertyListTree {
 public:
  PropertyListTree() = default;
  explicit PropertyListTree(plist_t root) : root_(root) {}

  // The bytes' encoding once PropertyListGuard has passed them; nothing, with the error filled,
  // when it has not.
  static std::optional<PropertyListEncoding> check(const uint8_t* bytes, size_t length, Ref<NSError>* error);
  // An empty tree, with the error filled, when the bytes are not a sound property list.
  static PropertyListTree parse(const uint8_t* bytes, size_t length, PropertyListEncoding* encoding,
                                Ref<NSError>* error);

  plist_t root() const noexcept { return root_.get(); }
  explicit operator bool() const noexcept { return root_ != nullptr; }

  std::vector<uint8_t> serialize(PropertyListEncoding encoding) const;

 private:
  struct Free {
    void operator()(void* node) const { plist_free(node); }
  };
  std::unique_ptr<void, Free> root_;
};
