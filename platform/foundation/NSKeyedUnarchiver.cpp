#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cmath>
#include <cstring>

#include "platform/foundation/FileData.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListConversion.h"
#include "platform/foundation/PropertyListGuard.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

using namespace keyed_archive;

namespace {

bool isString(plist_t node, const char* text) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return false;
  uint64_t length = 0;
  const char* value = plist_get_string_ptr(node, &length);
  return value && length == std::strlen(text) && std::memcmp(value, text, length) == 0;
}

Ref<NSError> corruptArchive(std::string problem) {
  return errorWithDescription(NSCocoaErrorDomain, NSCoderReadCorruptError,
                              "The data couldn\u2019t be read because it isn\u2019t a sound keyed archive: " + problem);
}

}  // namespace

// ---- opening --------------------------------------------------------------------------------

Ref<NSKeyedUnarchiver> NSKeyedUnarchiver::unarchiverForReadingWithData(const Ref<NSData>& data, Ref<NSError>* error) {
  if (!data) {
    reportError(error, corruptArchive("no data"));
    return nullptr;
  }
  auto unarchiver = makeRef<NSKeyedUnarchiver>();
  unarchiver->archive_ =
      PropertyListTree::parse(static_cast<const uint8_t*>(data->bytes()), data->length(), nullptr, error);
  plist_t root = unarchiver->archive_.root();
  if (!root) return nullptr;
  plist_t archiver = plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, kArchiver) : nullptr;
  plist_t top = archiver ? plist_dict_get_item(root, kTop) : nullptr;
  plist_t objects = archiver ? plist_dict_get_item(root, kObjects) : nullptr;
  if (!isString(archiver, kArchiverName) || !top || plist_get_node_type(top) != PLIST_DICT || !objects ||
      plist_get_node_type(objects) != PLIST_ARRAY) {
    reportError(error, corruptArchive("not made by a keyed archiver"));
    return nullptr;
  }
  uint32_t count = plist_array_get_size(objects);
  unarchiver->objects_.reserve(count);
  plist_array_iter iterator = nullptr;
  plist_array_new_iter(objects, &iterator);
  plist_t item = nullptr;
  for (plist_array_next_item(objects, iterator, &item); item; plist_array_next_item(objects, iterator, &item)) {
    unarchiver->objects_.push_back(item);
  }
  std::free(iterator);
  unarchiver->states_.assign(unarchiver->objects_.size(), State::Unread);
  unarchiver->decoded_.resize(unarchiver->objects_.size());
  unarchiver->current_ = top;
  return unarchiver;
}

id NSKeyedUnarchiver::decodeRoot(const Ref<NSKeyedUnarchiver>& unarchiver, Ref<NSError>* error) {
  if (!unarchiver) return nullptr;
  id root = unarchiver->decodeObjectForKey(kRootKey);
  unarchiver->finishDecoding();
  if (unarchiver->error()) {
    reportError(error, unarchiver->error());
    return nullptr;
  }
  return root;
}

id NSKeyedUnarchiver::unarchiveObjectWithData(const Ref<NSData>& data, Ref<NSError>* error) {
  return decodeRoot(unarchiverForReadingWithData(data, error), error);
}

id NSKeyedUnarchiver::unarchiveObjectWithFile(const std::string& path, Ref<NSError>* error) {
  auto data = FileData::dataWithContentsOfFile(path, error);
  return data ? unarchiveObjectWithData(data, error) : nullptr;
}

id NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(const std::vector<Class*>& classes, const Ref<NSData>& data,
                                                        Ref<NSError>* error) {
  auto unarchiver = unarchiverForReadingWithData(data, error);
  if (unarchiver) unarchiver->setAllowedClasses(classes);
  return decodeRoot(unarchiver, error);
}

// ---- keyed values ---------------------------------------------------------------------------

id NSKeyedUnarchiver::fail(std::string problem) {
  failWithError(corruptArchive(std::move(problem)));
  return nullptr;
}

plist_t NSKeyedUnarchiver::valueNode(std::string_view key) {
  if (error() || finished_ || !current_) return nullptr;
  return plist_dict_get_item(current_, escapedKey(key).c_str());
}

bool NSKeyedUnarchiver::containsValueForKey(std::string_view key) { return valueNode(key) != nullptr; }

id NSKeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  plist_t node = valueNode(key);
  if (!node) return nullptr;
  uint64_t uid = 0;
  if (!uidOf(node, &uid)) return fail("the value for \"" + std::string(key) + "\" is not an object");
  return objectAt(uid);
}

// Numbers convert between their kinds; anything else under the key fails the decode.
bool NSKeyedUnarchiver::numberValue(std::string_view key, double* real, int64_t* integer) {
  plist_t node = valueNode(key);
  *real = 0;
  *integer = 0;
  if (!node) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      *real = *integer = value ? 1 : 0;
      return true;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      *integer = static_cast<int64_t>(value);
      *real = double(*integer);
      return true;
    }
    case PLIST_REAL: {
      plist_get_real_val(node, real);
      // Truncated toward zero, as a C conversion would, and only when it fits.
      if (std::isfinite(*real) && std::fabs(*real) < 9.2e18) *integer = static_cast<int64_t>(*real);
      return true;
    }
    default:
      fail("the value for \"" + std::string(key) + "\" is not a number");
      return false;
  }
}

bool NSKeyedUnarchiver::decodeBoolForKey(std::string_view key) {
  double real;
  int64_t integer;
  return numberValue(key, &real, &integer) && real != 0;
}

int64_t NSKeyedUnarchiver::decodeInt64ForKey(std::string_view key) {
  double real;
  int64_t integer;
  numberValue(key, &real, &integer);
  return integer;
}

double NSKeyedUnarchiver::decodeDoubleForKey(std::string_view key) {
  double real;
  int64_t integer;
  numberValue(key, &real, &integer);
  return real;
}

float NSKeyedUnarchiver::decodeFloatForKey(std::string_view key) { return float(decodeDoubleForKey(key)); }

const uint8_t* NSKeyedUnarchiver::decodeBytesForKeyReturnedLength(std::string_view key, NSUInteger* length) {
  if (length) *length = 0;
  plist_t node = valueNode(key);
  if (!node) return nullptr;
  if (plist_get_node_type(node) != PLIST_DATA) {
    fail("the value for \"" + std::string(key) + "\" is not bytes");
    return nullptr;
  }
  uint64_t size = 0;
  auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &size));
  if (length) *length = NSUInteger(size);
  return bytes;
}

// ---- the object table -----------------------------------------------------------------------

id NSKeyedUnarchiver::objectAt(uint64_t uid) {
  if (error() || uid == 0) return nullptr;
  if (uid >= objects_.size()) return fail("a reference is out of range");
  switch (states_[uid]) {
    case State::Read:
      return decoded_[uid];
    case State::Reading:
      return fail("an object contains itself");
    case State::Unread:
      break;
  }
  if (depth_ >= PropertyListGuard::kMaxDepth) return fail("objects are nested too deeply");
  states_[uid] = State::Reading;
  ++depth_;
  id object = objectFromNode(objects_[uid]);
  --depth_;
  if (error()) return nullptr;
  states_[uid] = State::Read;
  decoded_[uid] = object;
  return object;
}

bool NSKeyedUnarchiver::allows(Class* cls) {
  if (!allowed_) return true;
  for (Class* allowed : *allowed_) {
    if (allowed && cls->isSubclassOfClass(allowed)) return true;
  }
  fail("class " + cls->name() + " is not among the allowed classes");
  return false;
}

id NSKeyedUnarchiver::objectFromNode(plist_t node) {
  const plist_type type = plist_get_node_type(node);
  switch (type) {
    case PLIST_DICT:
      return objectFromDictionary(node);
    case PLIST_STRING:
      if (isString(node, kNull)) return nullptr;
      [[fallthrough]];
    case PLIST_BOOLEAN:
    case PLIST_UINT:
    case PLIST_REAL:
    case PLIST_DATA:
    case PLIST_DATE: {
      // A plain value stands for itself. Our archiver writes strings, numbers and data bare, and
      // other archivers write dates so as well.
      id value = PropertyListConversion::objectFromNode(node, NSPropertyListImmutable);
      if (!value) return fail(type == PLIST_STRING ? "a string is not UTF-8" : "a plain value cannot be read");
      return allows(value->objectClass()) ? value : nullptr;
    }
    default:
      return fail("an object entry is of no known kind");
  }
}

const NSKeyedUnarchiver::ClassEntry* NSKeyedUnarchiver::classEntry(plist_t classReference) {
  uint64_t uid = 0;
  if (!uidOf(classReference, &uid)) {
    fail("an object has no class reference");
    return nullptr;
  }
  if (auto found = classEntries_.find(uid); found != classEntries_.end()) return &found->second;
  if (uid == 0 || uid >= objects_.size() || plist_get_node_type(objects_[uid]) != PLIST_DICT) {
    fail("an object's class reference leads to no class entry");
    return nullptr;
  }
  plist_t name = plist_dict_get_item(objects_[uid], kClassNameKey);
  if (!name || plist_get_node_type(name) != PLIST_STRING) {
    fail("a class entry has no class name");
    return nullptr;
  }
  static const std::unordered_map<std::string_view, Form> kFoundationForms = {
      {"NSArray", Form::Array},
      {"NSMutableArray", Form::MutableArray},
      {"NSSet", Form::Set},
      {"NSMutableSet", Form::MutableSet},
      {"NSDictionary", Form::Dictionary},
      {"NSMutableDictionary", Form::MutableDictionary},
      {"NSString", Form::String},
      {"NSMutableString", Form::MutableString},
      {"NSData", Form::Data},
      {"NSMutableData", Form::MutableData},
      {"NSDate", Form::Date},
      {"NSNull", Form::Null},
  };
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(name, &length);
  std::string_view className(text ? text : "", text ? length : 0);
  ClassEntry entry;
  entry.cls = NSClassFromString(className);
  if (!entry.cls) {
    fail("an object names the unknown class \"" + std::string(className) + "\"");
    return nullptr;
  }
  if (auto form = kFoundationForms.find(className); form != kFoundationForms.end()) entry.form = form->second;
  return &classEntries_.emplace(uid, entry).first->second;
}

id NSKeyedUnarchiver::objectFromDictionary(plist_t node) {
  const ClassEntry* entry = classEntry(plist_dict_get_item(node, kClass));
  if (!entry) return nullptr;
  if (!allows(entry->cls)) return nullptr;
  auto leaf = [&](const char* key, plist_type type) -> plist_t {
    plist_t value = plist_dict_get_item(node, key);
    return value && plist_get_node_type(value) == type ? value : nullptr;
  };
  switch (entry->form) {
    case Form::Array:
    case Form::MutableArray: {
      std::vector<id> objects;
      if (!uidList(node, kObjectsKey, objects)) return nullptr;
      if (entry->form == Form::MutableArray) return makeRef<NSMutableArray>(std::move(objects));
      return makeRef<NSArray>(std::move(objects));
    }
    case Form::Set:
    case Form::MutableSet: {
      std::vector<id> objects;
      if (!uidList(node, kObjectsKey, objects)) return nullptr;
      if (entry->form == Form::MutableSet) return makeRef<NSMutableSet>(objects);
      return makeRef<NSSet>(objects);
    }
    case Form::Dictionary:
    case Form::MutableDictionary: {
      std::vector<id> keys, values;
      if (!uidList(node, kKeysKey, keys) || !uidList(node, kObjectsKey, values)) return nullptr;
      if (keys.size() != values.size()) return fail("a dictionary has unequal keys and values");
      std::vector<NSDictionary::Entry> entries;
      entries.reserve(keys.size());
      for (size_t i = 0; i < keys.size(); ++i) entries.emplace_back(std::move(keys[i]), std::move(values[i]));
      if (entry->form == Form::MutableDictionary) return makeRef<NSMutableDictionary>(entries);
      return makeRef<NSDictionary>(entries);
    }
    case Form::String:
    case Form::MutableString: {
      plist_t value = leaf(kStringKey, PLIST_STRING);
      if (!value) return fail("a string has no text");
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(value, &length);
      auto string = NSString::stringWithUTF8String(std::string_view(text ? text : "", text ? length : 0));
      if (!string) return fail("a string is not UTF-8");
      if (entry->form == Form::MutableString) return makeRef<NSMutableString>(string->utf8());
      return string;
    }
    case Form::Data:
    case Form::MutableData: {
      plist_t value = leaf(kDataKey, PLIST_DATA);
      if (!value) return fail("a data object has no bytes");
      uint64_t length = 0;
      auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(value, &length));
      std::vector<uint8_t> copy(bytes, bytes + (bytes ? length : 0));
      if (entry->form == Form::MutableData) return makeRef<NSMutableData>(std::move(copy));
      return makeRef<NSData>(std::move(copy));
    }
    case Form::Date: {
      plist_t value = plist_dict_get_item(node, kTimeKey);
      double seconds = 0;
      if (!value || (plist_get_node_type(value) != PLIST_REAL && plist_get_node_type(value) != PLIST_UINT)) {
        return fail("a date has no time");
      }
      if (plist_get_node_type(value) == PLIST_REAL) {
        plist_get_real_val(value, &seconds);
      } else {
        uint64_t whole = 0;
        plist_get_uint_val(value, &whole);
        seconds = double(static_cast<int64_t>(whole));
      }
      return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
    }
    case Form::Null:
      return NSNull::null();
    case Form::Coded:
      return codedObject(*entry, node);
  }
  return nullptr;
}

// Calls `visit` with each UID of the list in turn while nothing has failed.
template <class Visit>
bool NSKeyedUnarchiver::forEachUID(plist_t node, const char* key, Visit visit) {
  plist_t list = plist_dict_get_item(node, key);
  if (!list || plist_get_node_type(list) != PLIST_ARRAY) {
    fail(std::string("a collection has no \"") + key + "\" list");
    return false;
  }
  plist_array_iter iterator = nullptr;
  plist_array_new_iter(list, &iterator);
  plist_t item = nullptr;
  for (plist_array_next_item(list, iterator, &item); item && !error(); plist_array_next_item(list, iterator, &item)) {
    uint64_t uid = 0;
    if (!uidOf(item, &uid)) {
      fail("a collection holds something other than references");
      break;
    }
    visit(uid);
  }
  std::free(iterator);
  return !error();
}

// Every element of a list of UIDs; nil elements make the archive unsound.
bool NSKeyedUnarchiver::uidList(plist_t node, const char* key, std::vector<id>& objects) {
  return forEachUID(node, key, [&](uint64_t uid) {
    id object = objectAt(uid);
    if (!object && !error()) fail("a collection holds nil");
    objects.push_back(std::move(object));
  });
}

// The UIDs of a list, not yet followed.
bool NSKeyedUnarchiver::uids(plist_t node, const char* key, std::vector<uint64_t>& references) {
  return forEachUID(node, key, [&](uint64_t uid) {
    references.push_back(uid);
  });
}

std::optional<std::vector<NSKeyedUnarchiver::RootEntry>> NSKeyedUnarchiver::rootDictionaryEntries() {
  plist_t reference = valueNode(kRootKey);
  uint64_t uid = 0;
  if (!reference || !uidOf(reference, &uid) || uid == 0 || uid >= objects_.size() ||
      plist_get_node_type(objects_[uid]) != PLIST_DICT) {
    fail("the root object is no dictionary");
    return std::nullopt;
  }
  plist_t node = objects_[uid];
  const ClassEntry* entry = classEntry(plist_dict_get_item(node, kClass));
  if (!entry) return std::nullopt;
  if (entry->form != Form::Dictionary && entry->form != Form::MutableDictionary) {
    fail("the root object is no dictionary");
    return std::nullopt;
  }
  if (!allows(entry->cls)) return std::nullopt;
  std::vector<id> keys;
  std::vector<uint64_t> values;
  if (!uidList(node, kKeysKey, keys) || !uids(node, kObjectsKey, values)) return std::nullopt;
  if (keys.size() != values.size()) {
    fail("a dictionary has unequal keys and values");
    return std::nullopt;
  }
  std::vector<RootEntry> entries;
  entries.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    Class* valueClass = nullptr;
    if (values[i] == 0 || values[i] >= objects_.size()) {
      fail("a reference is out of range");
      return std::nullopt;
    }
    plist_t value = objects_[values[i]];
    if (plist_get_node_type(value) == PLIST_DICT) {
      const ClassEntry* valueEntry = classEntry(plist_dict_get_item(value, kClass));
      if (!valueEntry) return std::nullopt;
      valueClass = valueEntry->cls;
    }
    entries.push_back({std::move(keys[i]), valueClass, values[i]});
  }
  return entries;
}

id NSKeyedUnarchiver::codedObject(const ClassEntry& entry, plist_t node) {
  id instance = entry.cls->createInstance();
  auto* coding = dynamic_cast<NSCoding*>(instance.get());
  if (!coding) return fail("class " + entry.cls->name() + " cannot be read from an archive");
  plist_t outer = current_;
  current_ = node;
  bool accepted = coding->initWithCoder(this);
  current_ = outer;
  if (error()) return nullptr;
  if (!accepted) return fail("an object of class " + entry.cls->name() + " refused its archive");
  return instance;
}

BOPBOP_REGISTER(NSKeyedUnarchiver) {}
