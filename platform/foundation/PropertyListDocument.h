#pragma once
// A property list read from bytes for its nodes: a binary list in place, by a
// BinaryPropertyListReader over the kept bytes (no tree, objects read when asked for), an XML
// list through a libplist tree. Both pass PropertyListGuard first and are refused with the
// errors PropertyListTree::parse gives.

#include <memory>

#include "platform/foundation/PropertyListNode.h"
#include "platform/foundation/PropertyListTree.h"

class NSData;

class PropertyListDocument {
 public:
  PropertyListDocument() = default;
  // An empty document, with the error filled, when the bytes are not a sound property list.
  // The data must not be nil.
  static PropertyListDocument read(const Ref<NSData>& data, PropertyListEncoding* encoding, Ref<NSError>* error);

  explicit operator bool() const noexcept { return binary_ || tree_; }
  PropertyListNode root() const;

 private:
  Ref<NSData> bytes_;
  std::unique_ptr<BinaryPropertyListReader> binary_;  // its nodes point at it, so it does not move
  PropertyListTree tree_;
};
