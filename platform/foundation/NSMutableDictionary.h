#pragma once
// A dictionary that changes in place. setObject:forKey: with nil is ignored with a log line.

#include "platform/foundation/NSDictionary.h"

class NSMutableDictionary : public NSDictionary {
  BOPBOP_CLASS(NSMutableDictionary, NSDictionary)

  NSMutableDictionary() = default;
  explicit NSMutableDictionary(const std::vector<Entry>& entries) : NSDictionary(entries) {}
  static Ref<NSMutableDictionary> dictionary();
  static Ref<NSMutableDictionary> dictionaryWithCapacity(NSUInteger capacity);
  static Ref<NSMutableDictionary> dictionaryWithEntries(std::initializer_list<std::pair<Literal, Literal>> entries);
  static Ref<NSMutableDictionary> dictionaryWithDictionary(const Ref<NSDictionary>& other);

  void setObjectForKey(const id& object, const id& key);
  void setObjectForKey(const id& object, std::string_view key);
  void removeObjectForKey(const id& key);
  void removeObjectForKey(std::string_view key);
  void removeAllObjects() { removeAll(); }
  void addEntriesFromDictionary(const Ref<NSDictionary>& other);
  void setDictionary(const Ref<NSDictionary>& other);

  // setValue:forKey: of a dictionary: nil removes the key.
  void setValueForKey(const id& value, std::string_view key) override;

  id copy() const override;
};
