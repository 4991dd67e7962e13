/*
 * Builds the changing operations of a dictionary on the put, remove and removeAll primitives of
 * NSDictionary. Keys given as text are wrapped in an NSString first, so they take the same path as
 * object keys. Setting through setObjectForKey refuses nil with a log line, whereas setValueForKey
 * takes a nil value as a request to remove the key.
 */
#include "platform/foundation/NSMutableDictionary.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSMutableDictionary> NSMutableDictionary::dictionary() { return makeRef<NSMutableDictionary>(); }

// The capacity is ignored; the result is the same as from dictionary().
Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithCapacity(NSUInteger) { return dictionary(); }

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithEntries(
    std::initializer_list<std::pair<Literal, Literal>> entries) {
  // NSDictionary converts the literal pairs, and its entries then seed the mutable dictionary.
  return makeRef<NSMutableDictionary>(NSDictionary::dictionaryWithEntries(entries)->entries());
}

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithDictionary(const Ref<NSDictionary>& other) {
  // A nil source gives an empty dictionary.
  return makeRef<NSMutableDictionary>(other ? other->entries() : std::vector<Entry>());
}

void NSMutableDictionary::setObjectForKey(const id& object, const id& key) {
  if (!object || !key) {
    // When both are nil, the message names the object.
    NSLog("*** -[NSMutableDictionary setObject:forKey:]: %s cannot be nil", object ? "key" : "object");
    return;
  }
  put(key, object);
}

void NSMutableDictionary::setObjectForKey(const id& object, std::string_view key) {
  setObjectForKey(object, makeRef<NSString>(std::string(key)));
}

void NSMutableDictionary::removeObjectForKey(const id& key) { remove(key); }

void NSMutableDictionary::removeObjectForKey(std::string_view key) { remove(makeRef<NSString>(std::string(key))); }

void NSMutableDictionary::addEntriesFromDictionary(const Ref<NSDictionary>& other) {
  if (!other) return;
  // Calls put directly, so the nil check and log line of setObjectForKey do not apply here.
  for (const auto& [key, object] : *other) put(key, object);
}

void NSMutableDictionary::setDictionary(const Ref<NSDictionary>& other) {
  removeAll();
  // With nil this adds nothing, so the dictionary is left empty.
  addEntriesFromDictionary(other);
}

void NSMutableDictionary::setValueForKey(const id& value, std::string_view key) {
  if (value) {
    // The value is known to be non-nil here, so setObjectForKey stores it without logging.
    setObjectForKey(value, key);
  } else {
    removeObjectForKey(key);
  }
}

// Gives a plain NSDictionary built from the current entries.
id NSMutableDictionary::copy() const { return makeRef<NSDictionary>(entries()); }

BOPBOP_REGISTER(NSMutableDictionary) {
  cls.classMethod<&NSMutableDictionary::dictionary>("dictionary");
  cls.classMethod<&NSMutableDictionary::dictionaryWithCapacity>("dictionaryWithCapacity:");
  // The casts pick the overloads that take object keys; without them the name of an overloaded
  // method is ambiguous.
  cls.method<static_cast<void (NSMutableDictionary::*)(const id&, const id&)>(&NSMutableDictionary::setObjectForKey)>(
      "setObject:forKey:");
  cls.method<static_cast<void (NSMutableDictionary::*)(const id&)>(&NSMutableDictionary::removeObjectForKey)>(
      "removeObjectForKey:");
  cls.method<&NSMutableDictionary::removeAllObjects>("removeAllObjects");
  cls.method<&NSMutableDictionary::addEntriesFromDictionary>("addEntriesFromDictionary:");
}
