/*
 * Turns an object graph into a flat table of property list nodes that refer to each other by UID.
 * Encode calls write into the dictionary current_ points at; for an object, reference() finds its
 * UID or reserves the next slot in objectNodes_ and builds its node, which for a coded object
 * calls back into the encode methods with current_ switched to the new dictionary. Once error() is
 * set, further values are dropped and no data comes out. finishEncoding has to run after the last
 * value and before encodedData.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include "platform/foundation/FileData.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSSet.h"
#include "platform/foundation/PropertyListConversion.h"
#include "platform/foundation/PropertyListGuard.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

using namespace keyed_archive;

NSKeyedArchiver::NSKeyedArchiver() : archive_(plist_new_dict()) {
  top_ = plist_new_dict();
  // "$null" fills slot 0 before any object arrives, so the first stored object gets UID 1 and 0
  // stays free to mean nil.
  objectNodes_.push_back(plist_new_string(kNull));
  plist_dict_set_item(archive_.root(), kVersion, plist_new_uint(kVersionNumber));
  plist_dict_set_item(archive_.root(), kArchiver, plist_new_string(kArchiverName));
  plist_dict_set_item(archive_.root(), kTop, top_);
  current_ = top_;
}

Ref<NSData> NSKeyedArchiver::archivedDataWithRootObject(const id& root, Ref<NSError>* error,
                                                        NSPropertyListFormat format) {
  auto archiver = makeRef<NSKeyedArchiver>();
  archiver->setOutputFormat(format);
  archiver->encodeObjectForKey(root, kRootKey);
  archiver->finishEncoding();
  if (archiver->error()) reportError(error, archiver->error());
  return archiver->encodedData();
}

bool NSKeyedArchiver::archiveRootObjectToFile(const id& root, const std::string& path, Ref<NSError>* error) {
  auto data = archivedDataWithRootObject(root, error);
  return data && FileData::writeDataToFile(data, path, true, error);
}

// ---- keyed values ---------------------------------------------------------------------------

void NSKeyedArchiver::put(std::string_view key, plist_t value) {
  // put owns the value from here on: it is freed when refused, otherwise the dictionary takes it.
  if (finished_ || error()) {
    plist_free(value);
    return;
  }
  plist_dict_set_item(current_, escapedKey(key).c_str(), value);
}

void NSKeyedArchiver::encodeObjectForKey(const id& object, std::string_view key) {
  if (finished_ || error()) return;
  // Storing the object can itself fail; put then sees the error and frees the UID node instead of
  // writing a reference to nil.
  uint64_t uid = reference(object.get());
  put(key, plist_new_uid(uid));
}

void NSKeyedArchiver::encodeBoolForKey(bool value, std::string_view key) { put(key, plist_new_bool(value)); }

void NSKeyedArchiver::encodeInt64ForKey(int64_t value, std::string_view key) {
  put(key, plist_new_uint(static_cast<uint64_t>(value)));
}

void NSKeyedArchiver::encodeDoubleForKey(double value, std::string_view key) { put(key, plist_new_real(value)); }

// Every float is exact as a double, so converting back gives the same float.
void NSKeyedArchiver::encodeFloatForKey(float value, std::string_view key) { put(key, plist_new_real(double(value))); }

void NSKeyedArchiver::encodeBytesLengthForKey(const uint8_t* bytes, NSUInteger length, std::string_view key) {
  // A null pointer gives empty data, whatever the length says.
  put(key, plist_new_data(reinterpret_cast<const char*>(bytes), bytes ? length : 0));
}

// ---- the object table -----------------------------------------------------------------------

void NSKeyedArchiver::fail(std::string problem) {
  failWithError(errorWithDescription(NSCocoaErrorDomain, NSCoderInvalidValueError, problem));
}

// The object's UID, storing it first when it is new; 0 for nil and after a failure.
uint64_t NSKeyedArchiver::reference(const NSObject* object) {
  if (!object || error()) return 0;
  if (auto found = references_.find(object); found != references_.end()) {
    // A known object whose contents are still being written has been reached from inside itself;
    // one that is finished is merely shared, and its UID is reused.
    if (encoding_.count(object)) {
      fail("The object graph reaches a " + object->className() + " from inside itself");
      return 0;
    }
    return found->second;
  }
  if (depth_ >= PropertyListGuard::kMaxDepth) {
    fail("The object graph is nested too deeply");
    return 0;
  }
  // The slot number is kept instead of a pointer into the vector, because storing the contents
  // appends more slots. For an array of one string, the array takes 1, the string 2 and the class
  // entry of the array 3.
  uint64_t uid = objectNodes_.size();
  references_.emplace(object, uid);
  referenced_.emplace_back(const_cast<NSObject*>(object));
  // The entry is placed before its contents are written, so UIDs follow the order objects are met.
  objectNodes_.push_back(nullptr);
  ++depth_;
  encoding_.insert(object);
  plist_t node = objectNode(object);
  encoding_.erase(object);
  --depth_;
  if (!node) {
    // A deeper failure has already set a more exact message, which must not be replaced.
    if (!error()) fail("A " + object->className() + " cannot be archived");
    return 0;
  }
  objectNodes_[uid] = node;
  return uid;
}

plist_t NSKeyedArchiver::objectNode(const NSObject* object) {
  if (auto* coding = dynamic_cast<const NSCoding*>(object)) {
    plist_t node = plist_new_dict();
    // Nested objects come through here again, so the caller's dictionary is put back once this
    // object's keys are written.
    plist_t outer = current_;
    current_ = node;
    coding->encodeWithCoder(this);
    current_ = outer;
    // Written without escapedKey, which keeps it apart from a coded key of the same spelling.
    plist_dict_set_item(node, kClass, plist_new_uid(classReference(object)));
    return node;
  }
  // Mutable strings and data would also pass the checks below; stored bare they would lose their
  // class, so they go on to containerNode.
  bool mutableLeaf = dynamic_cast<const NSMutableString*>(object) || dynamic_cast<const NSMutableData*>(object);
  if (!mutableLeaf && (dynamic_cast<const NSString*>(object) || dynamic_cast<const NSNumber*>(object) ||
                       dynamic_cast<const NSData*>(object))) {
    return PropertyListConversion::nodeFromObject(object, nullptr);
  }
  return containerNode(object);
}

// Foundation's own classes in their archive forms.
plist_t NSKeyedArchiver::containerNode(const NSObject* object) {
  plist_t node = plist_new_dict();
  auto uids = [this](const auto& objects) {
    plist_t list = plist_new_array();
    // reference() recurses into the elements, so their slots are taken while this list is still
    // being filled.
    for (const id& element : objects) plist_array_append_item(list, plist_new_uid(reference(element.get())));
    return list;
  };
  if (auto* string = dynamic_cast<const NSMutableString*>(object)) {
    plist_dict_set_item(node, kStringKey, plist_new_string(string->UTF8String()));
  } else if (auto* data = dynamic_cast<const NSMutableData*>(object)) {
    plist_dict_set_item(node, kDataKey,
                        plist_new_data(reinterpret_cast<const char*>(data->bytes()), data->length()));
  } else if (auto* date = dynamic_cast<const NSDate*>(object)) {
    plist_dict_set_item(node, kTimeKey, plist_new_real(date->timeIntervalSinceReferenceDate()));
  } else if (auto* array = dynamic_cast<const NSArray*>(object)) {
    // Mutable arrays, sets and dictionaries take these same branches; only the class entry tells
    // them apart.
    plist_dict_set_item(node, kObjectsKey, uids(array->objects()));
  } else if (auto* set = dynamic_cast<const NSSet*>(object)) {
    plist_dict_set_item(node, kObjectsKey, uids(*set));
  } else if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    std::vector<id> keys, values;
    keys.reserve(dictionary->count());
    values.reserve(dictionary->count());
    // One pass fills both lists, so position i of the keys belongs to position i of the objects.
    for (const auto& [key, value] : *dictionary) {
      keys.push_back(key);
      values.push_back(value);
    }
    plist_dict_set_item(node, kKeysKey, uids(keys));
    plist_dict_set_item(node, kObjectsKey, uids(values));
  } else if (!dynamic_cast<const NSNull*>(object)) {
    plist_free(node);
    return nullptr;
  }
  // For NSNull this is the only entry.
  plist_dict_set_item(node, kClass, plist_new_uid(classReference(object)));
  return node;
}

// One "$classes" entry per class, shared by all its objects.
uint64_t NSKeyedArchiver::classReference(const NSObject* object) {
  Class* cls = object->objectClass();
  auto [found, added] = classes_.try_emplace(cls->name(), 0);
  if (!added) return found->second;
  plist_t node = plist_new_dict();
  plist_dict_set_item(node, kClassNameKey, plist_new_string(cls->name().c_str()));
  plist_t chain = plist_new_array();
  for (Class* step = cls; step; step = step->superclass()) {
    plist_array_append_item(chain, plist_new_string(step->name().c_str()));
  }
  plist_dict_set_item(node, kClasses, chain);
  found->second = objectNodes_.size();
  objectNodes_.push_back(node);
  return found->second;
}

// ---- the result -----------------------------------------------------------------------------

NSKeyedArchiver::~NSKeyedArchiver() {
  // Slots are still filled here when encoding failed or was never finished. top_ is not freed,
  // since archive_ owns it.
  for (plist_t node : objectNodes_) {
    if (node) plist_free(node);
  }
}

// "$objects" is assembled once at the end: setting an item by index walks libplist's list.
void NSKeyedArchiver::finishEncoding() {
  if (finished_) return;
  finished_ = true;
  if (error()) return;
  plist_t objects = plist_new_array();
  for (plist_t& node : objectNodes_) {
    plist_array_append_item(objects, node);
    // The array owns the node now; clearing the slot keeps the destructor from freeing it again.
    node = nullptr;
  }
  plist_dict_set_item(archive_.root(), kObjects, objects);
}

Ref<NSData> NSKeyedArchiver::encodedData() const {
  if (!finished_ || error()) return nullptr;
  auto encoding = format_ == NSPropertyListXMLFormat_v1_0 ? PropertyListEncoding::XML : PropertyListEncoding::Binary;
  return makeRef<NSData>(archive_.serialize(encoding));
}

BOPBOP_REGISTER(NSKeyedArchiver) {}
