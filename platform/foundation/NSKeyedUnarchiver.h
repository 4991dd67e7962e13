#pragma once
// Reads keyed archives (binary or XML property lists in the form NSKeyedArchiver.h describes,
// also from other writers: "$classes" may be missing, strings and data may come as "NS.string"
// and "NS.data" dictionaries, dates as "NS.time"). Classes are found by their recorded name;
// Foundation's mutable and immutable collection names both decode.
//
// A decode may be limited to a list of allowed classes (and their subclasses), which then covers
// every object in the archive, strings and numbers included. Anything unsound answers nil with
// an error: a reference out of range, an object that contains itself, a value of the wrong kind,
// an unknown or refused class, nesting beyond a fixed depth.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/PropertyListDocument.h"

class Class;
class NSData;

class NSKeyedUnarchiver : public NSCoder {
  BOPBOP_CLASS(NSKeyedUnarchiver, NSCoder)

  NSKeyedUnarchiver() = default;
  // Nil, with the error filled, when the data is not a keyed archive.
  static Ref<NSKeyedUnarchiver> unarchiverForReadingWithData(const Ref<NSData>& data, Ref<NSError>* error = nullptr);

  static id unarchiveObjectWithData(const Ref<NSData>& data, Ref<NSError>* error = nullptr);
  static id unarchiveObjectWithFile(const std::string& path, Ref<NSError>* error = nullptr);
  static id unarchivedObjectOfClassesFromData(const std::vector<Class*>& classes, const Ref<NSData>& data,
                                              Ref<NSError>* error = nullptr);

  void setAllowedClasses(std::vector<Class*> classes) { allowed_ = std::move(classes); }

  bool containsValueForKey(std::string_view key) override;
  id decodeObjectForKey(std::string_view key) override;
  bool decodeBoolForKey(std::string_view key) override;
  int64_t decodeInt64ForKey(std::string_view key) override;
  double decodeDoubleForKey(std::string_view key) override;
  float decodeFloatForKey(std::string_view key) override;
  const uint8_t* decodeBytesForKeyReturnedLength(std::string_view key, NSUInteger* length) override;

  void finishDecoding() { finished_ = true; }

  // An archive whose root object is a dictionary, read without its values: each key decoded,
  // each value's class from its class entry (nil for a plain value), so that a caller decodes
  // only the values it needs with decodeRootValue. Nothing, with error() set, when the root is
  // no dictionary or the keys do not decode.
  struct RootEntry {
    id key;
    Class* valueClass = nullptr;
    uint64_t value = 0;
  };
  std::optional<std::vector<RootEntry>> rootDictionaryEntries();
  id decodeRootValue(const RootEntry& entry) { return objectAt(entry.value); }

 private:
  // How the objects of one "$class" entry are read.
  enum class Form { Array, MutableArray, Set, MutableSet, Dictionary, MutableDictionary, String, MutableString, Data,
                    MutableData, Date, Null, Coded };
  struct ClassEntry {
    Class* cls = nullptr;
    Form form = Form::Coded;
  };

  static id decodeRoot(const Ref<NSKeyedUnarchiver>& unarchiver, Ref<NSError>* error);
  PropertyListNode valueNode(std::string_view key);
  bool numberValue(std::string_view key, double* real, int64_t* integer);
  id objectAt(uint64_t uid);
  id objectFromNode(const PropertyListNode& node);
  id objectFromDictionary(const PropertyListNode& node);
  const ClassEntry* classEntry(const PropertyListNode& classReference);
  id codedObject(const ClassEntry& entry, const PropertyListNode& node);
  bool uidList(const PropertyListNode& node, const char* key, std::vector<id>& objects);
  bool uids(const PropertyListNode& node, const char* key, std::vector<uint64_t>& references);
  template <class Visit>
  bool forEachUID(const PropertyListNode& node, const char* key, Visit visit);
  bool allows(Class* cls);
  id fail(std::string problem);

  PropertyListDocument archive_;
  std::vector<PropertyListNode> objects_;
  enum class State : uint8_t { Unread, Reading, Read };
  std::vector<State> states_;
  std::vector<id> decoded_;
  std::unordered_map<uint64_t, ClassEntry> classEntries_;
  PropertyListNode current_;  // the dictionary that keys are read from
  size_t depth_ = 0;
  std::optional<std::vector<Class*>> allowed_;
  bool finished_ = false;
};
