#pragma once
// Keys to objects, in insertion order; keys compare with isEqual:/hash (so 1, 1.0 and YES are one
// key) and are copied when they can be. C++ walks entries with range-for over (key, value) pairs
// and builds them concisely: NSDictionary::dictionaryWithEntries({{"name", "x"}, {"count", 3}}).

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/ObjectTable.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSEnumerator;

class NSDictionary : public NSObject {
  BOPBOP_CLASS(NSDictionary, NSObject)

  using Entry = std::pair<id, id>;

  NSDictionary() = default;
  explicit NSDictionary(const std::vector<Entry>& entries);  // later keys win; nil keys or values are dropped

  static Ref<NSDictionary> dictionary();
  static Ref<NSDictionary> dictionaryWithEntries(std::initializer_list<std::pair<Literal, Literal>> entries);
  static Ref<NSDictionary> dictionaryWithObjectForKey(const id& object, const id& key);
  static Ref<NSDictionary> dictionaryWithObjectsForKeys(const Ref<NSArray>& objects, const Ref<NSArray>& keys);
  static Ref<NSDictionary> dictionaryWithDictionary(const Ref<NSDictionary>& other);

  NSUInteger count() const noexcept { return table_.size(); }
  id objectForKey(const id& key) const;
  id objectForKey(std::string_view key) const;  // a string key, without making an NSString
  Ref<NSArray> allKeys() const;
  Ref<NSArray> allValues() const;
  Ref<NSEnumerator> keyEnumerator() const;
  Ref<NSEnumerator> objectEnumerator() const;
  bool isEqualToDictionary(const NSDictionary* other) const;

  // Key-value coding of a dictionary is objectForKey: with the key as a string.
  id valueForKey(std::string_view key) override;

  const std::vector<Entry>& entries() const noexcept { return table_.entries(); }
  std::vector<Entry>::const_iterator begin() const noexcept { return table_.entries().begin(); }
  std::vector<Entry>::const_iterator end() const noexcept { return table_.entries().end(); }

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override { return table_.size(); }
  std::string description() const override;
  id copy() const override;
  id mutableCopy() const override;

 protected:
  void put(const id& key, const id& object);
  void remove(const id& key);
  void removeAll();

 private:
  ObjectTable<id> table_;
};
