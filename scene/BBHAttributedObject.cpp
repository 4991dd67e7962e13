/*
 * Stores named attributes in a dictionary that is made on the first write, so an object without
 * attributes carries only an empty reference. Writes go through attributesMade(), while reads and
 * copies test for the dictionary and never make it. Keys may be NSString or string_view.
 */
#include "scene/BBHAttributedObject.h"

#include "platform/runtime/ClassBuilder.h"

NSMutableDictionary& BBHAttributedObject::attributesMade() {
  if (!attributes_) attributes_ = NSMutableDictionary::dictionary();
  return *attributes_;
}

void BBHAttributedObject::setAttributeForKey(const id& object, const Ref<NSString>& key) {
  if (!key) return;
  if (object) {
    attributesMade().setObjectForKey(object, key);
  } else {
    // Removing also goes through attributesMade(), so the dictionary exists afterwards even if
    // nothing was ever stored.
    attributesMade().removeObjectForKey(key);
  }
}

void BBHAttributedObject::setAttributeForKey(const id& object, std::string_view key) {
  if (object) {
    attributesMade().setObjectForKey(object, key);
  } else {
    attributesMade().removeObjectForKey(key);
  }
}

id BBHAttributedObject::attributeForKey(const Ref<NSString>& key) const {
  return attributes_ && key ? attributes_->objectForKey(key) : nullptr;
}

id BBHAttributedObject::attributeForKey(std::string_view key) const {
  return attributes_ ? attributes_->objectForKey(key) : nullptr;
}

Ref<NSArray> BBHAttributedObject::attributeKeys() const { return attributes_ ? attributes_->allKeys() : nullptr; }

void BBHAttributedObject::copyAttributesFrom(const BBHAttributedObject& other) {
  // A separate dictionary, so later sets on one object do not show in the other. Whatever this
  // object held before is replaced, not merged.
  attributes_ = other.attributes_ ? castRef<NSMutableDictionary>(other.attributes_->mutableCopy()) : nullptr;
}

BOPBOP_REGISTER(BBHAttributedObject) {
  // The cast picks the NSString overload, since the method name alone is ambiguous.
  cls.method<static_cast<void (BBHAttributedObject::*)(const id&, const Ref<NSString>&)>(
      &BBHAttributedObject::setAttributeForKey)>("setAttribute:forKey:");
  cls.method<static_cast<id (BBHAttributedObject::*)(const Ref<NSString>&) const>(
      &BBHAttributedObject::attributeForKey)>("attributeForKey:");
  cls.method<&BBHAttributedObject::attributeKeys>("attributeKeys");
}
