#pragma once
// One value of a property list, seen the same whichever way the list was read: a node of a
// libplist tree, or an object of a binary list read straight from its bytes by a
// BinaryPropertyListReader. A node is a small value; the tree or reader must outlive it.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include <plist/plist.h>

#include "platform/foundation/BinaryPropertyListReader.h"

enum class PropertyListType : uint8_t { None, Boolean, Integer, Real, Date, Data, String, Array, Dictionary, UID };

class PropertyListNode {
 public:
  PropertyListNode() = default;
  PropertyListNode(plist_t node) : tree_(node) {}  // implicit: any libplist node is one
  PropertyListNode(const BinaryPropertyListReader* reader, uint64_t object) : reader_(reader), object_(object) {}

  explicit operator bool() const noexcept { return tree_ || reader_; }

  PropertyListType type() const;
  // Each answers zero or empty for a node of another type.
  bool boolean() const;
  uint64_t integer() const;  // a negative integer as its 64 bits
  double real() const;
  // As libplist 2.2's plist_get_date_val: whole seconds truncated, the fraction in microseconds.
  void date(int32_t* seconds, int32_t* microseconds) const;
  uint64_t uid() const;
  std::string_view string() const;  // UTF-8 as read, not checked
  std::span<const uint8_t> data() const;
  uint64_t count() const;  // items of an array, entries of a dictionary (repeated keys too)
  // The value of the first entry with this key, or an empty node.
  PropertyListNode valueForKey(const char* key) const;

  // visit(PropertyListNode) for each item of an array, in order, while it answers true.
  template <class Visit>
  void forEachItem(Visit visit) const;
  // visit(std::string_view key, PropertyListNode value) for each entry of a dictionary, in order,
  // while it answers true.
  template <class Visit>
  void forEachEntry(Visit visit) const;

 private:
  BinaryPropertyListReader::Object object() const { return reader_->object(object_); }
  PropertyListNode referenced(const BinaryPropertyListReader::Object& container, uint64_t item) const {
    return {reader_, reader_->reference(container, item)};
  }

  plist_t tree_ = nullptr;
  const BinaryPropertyListReader* reader_ = nullptr;
  uint64_t object_ = 0;
};

template <class Visit>
void PropertyListNode::forEachItem(Visit visit) const {
  if (type() != PropertyListType::Array) return;
  if (reader_) {
    const auto array = object();
    for (uint64_t i = 0; i < array.items; ++i) {
      if (!visit(referenced(array, i))) return;
    }
    return;
  }
  plist_array_iter iterator = nullptr;
  plist_array_new_iter(tree_, &iterator);
  plist_t item = nullptr;
  for (plist_array_next_item(tree_, iterator, &item); item && visit(PropertyListNode(item));
       plist_array_next_item(tree_, iterator, &item)) {
  }
  std::free(iterator);
}

template <class Visit>
void PropertyListNode::forEachEntry(Visit visit) const {
  if (type() != PropertyListType::Dictionary) return;
  if (reader_) {
    const auto dictionary = object();
    for (uint64_t i = 0; i < dictionary.items; ++i) {
      if (!visit(referenced(dictionary, i).string(), referenced(dictionary, dictionary.items + i))) return;
    }
    return;
  }
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(tree_, &iterator);
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(tree_, iterator, &key, &value);
    const bool more = value && visit(std::string_view(key ? key : ""), PropertyListNode(value));
    std::free(key);
    if (!more) break;
  }
  std::free(iterator);
}
