#pragma once
// Writes an object graph as a keyed archive: a property list (binary unless told otherwise) with
// "$archiver" "NSKeyedArchiver", "$version" 100000, "$top" {"root": UID} and "$objects", whose
// entry 0 is "$null" (UID 0 is nil). Strings, numbers and data are stored directly; mutable
// strings and data, dates, arrays, sets, dictionaries, null and NSCoding objects as dictionaries
// naming their class through "$class". An object reached twice is stored once; a graph that reaches an object
// from inside itself, or an object that cannot be archived, makes the archive fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/PropertyListTree.h"

class NSData;

class NSKeyedArchiver : public NSCoder {
  BOPBOP_CLASS(NSKeyedArchiver, NSCoder)

  NSKeyedArchiver();
  ~NSKeyedArchiver() override;

  // Nil, with the error filled, when some object of the graph cannot be archived.
  static Ref<NSData> archivedDataWithRootObject(const id& root, Ref<NSError>* error = nullptr,
                                                NSPropertyListFormat format = NSPropertyListBinaryFormat_v1_0);
  // Written atomically; false when archiving or writing fails.
  static bool archiveRootObjectToFile(const id& root, const std::string& path, Ref<NSError>* error = nullptr);

  void setOutputFormat(NSPropertyListFormat format) { format_ = format; }

  void encodeObjectForKey(const id& object, std::string_view key) override;
  void encodeBoolForKey(bool value, std::string_view key) override;
  void encodeInt64ForKey(int64_t value, std::string_view key) override;
  void encodeDoubleForKey(double value, std::string_view key) override;
  void encodeFloatForKey(float value, std::string_view key) override;
  void encodeBytesLengthForKey(const uint8_t* bytes, NSUInteger length, std::string_view key) override;

  // Ends the archive; encodedData is nil afterwards when anything failed.
  void finishEncoding();
  Ref<NSData> encodedData() const;

 private:
  void put(std::string_view key, plist_t value);
  uint64_t reference(const NSObject* object);
  plist_t objectNode(const NSObject* object);
  uint64_t classReference(const NSObject* object);
  plist_t containerNode(const NSObject* object);
  void fail(std::string problem);

  PropertyListTree archive_;  // the whole property list, which owns the nodes below
  plist_t top_;
  std::vector<plist_t> objectNodes_;  // "$objects" in order, owned here until finishEncoding
  plist_t current_;  // the dictionary that keys go to
  bool finished_ = false;
  size_t depth_ = 0;
  NSPropertyListFormat format_ = NSPropertyListBinaryFormat_v1_0;
  std::unordered_map<const NSObject*, uint64_t> references_;
  std::vector<id> referenced_;  // keeps every stored object alive, so no address is reused
  std::unordered_set<const NSObject*> encoding_;  // objects whose contents are being written
  std::unordered_map<std::string, uint64_t> classes_;
};
