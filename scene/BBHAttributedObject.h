#pragma once
// The base of entities, meshes, the renderer, songs and themes: a dictionary of named attributes
// (string keys to objects) that is made when the first attribute is set.

#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class BBHAttributedObject : public NSObject {
  BOPBOP_CLASS(BBHAttributedObject, NSObject)

  // A nil object removes the key.
  void setAttributeForKey(const id& object, const Ref<NSString>& key);
  void setAttributeForKey(const id& object, std::string_view key);
  // Nil for a key never set, and when no attribute was ever set.
  id attributeForKey(const Ref<NSString>& key) const;
  id attributeForKey(std::string_view key) const;
  // Nil when no attribute was ever set.
  Ref<NSArray> attributeKeys() const;
  // Nil until the first attribute is set.
  const Ref<NSMutableDictionary>& attributes() const noexcept { return attributes_; }

 protected:
  // A mutable copy of the other object's attributes (none when it has none).
  void copyAttributesFrom(const BBHAttributedObject& other);

 private:
  NSMutableDictionary& attributesMade();

  Ref<NSMutableDictionary> attributes_;
};
