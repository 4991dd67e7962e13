/*
 * Turns keyed-archive bytes back into an object graph. Opening parses the property list and lays
 * the object table out in a vector, so that a UID is simply an index into it. A keyed read looks
 * in current_, takes the UID found there and hands it to objectAt, which builds an entry once and
 * remembers it. Collections and coded objects come back into objectAt for what they refer to, and
 * coded objects read their keys through this same unarchiver while current_ points at their own
 * dictionary. Problems are recorded with fail and checked with error(); once one is set, keyed
 * reads find nothing.
 */
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cmath>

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

// The type is tested first, so a node of another kind answers false without its string being read.
bool isString(const PropertyListNode& node, const char* text) {
  return node.type() == PropertyListType::String && node.string() == text;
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
  // From here the result is filled in place, and it is returned only when the document has parsed
  // and its outer layout has been checked.
  auto unarchiver = makeRef<NSKeyedUnarchiver>();
  unarchiver->archive_ = PropertyListDocument::read(data, nullptr, error);
  if (!unarchiver->archive_) return nullptr;
  const PropertyListNode root = unarchiver->archive_.root();
  const PropertyListNode archiver = root.valueForKey(kArchiver);
  // Without an archiver entry the other two stay empty nodes, and the test below turns them down
  // with the same message as a wrong archiver name.
  const PropertyListNode top = archiver ? root.valueForKey(kTop) : PropertyListNode();
  const PropertyListNode objects = archiver ? root.valueForKey(kObjects) : PropertyListNode();
  if (!isString(archiver, kArchiverName) || top.type() != PropertyListType::Dictionary ||
      objects.type() != PropertyListType::Array) {
    reportError(error, corruptArchive("not made by a keyed archiver"));
    return nullptr;
  }
  unarchiver->objects_.reserve(objects.count());
  objects.forEachItem([&](const PropertyListNode& item) {
    unarchiver->objects_.push_back(item);
    return true;
  });
  // objects_, states_ and decoded_ run in parallel, indexed by UID, and must keep the same length:
  // objectAt checks a UID against objects_ only and then indexes the other two.
  unarchiver->states_.assign(unarchiver->objects_.size(), State::Unread);
  unarchiver->decoded_.resize(unarchiver->objects_.size());
  // Keys are first looked up in the top dictionary, which is where decodeRoot finds the root.
  // codedObject moves current_ elsewhere for the length of one object and puts it back.
  unarchiver->current_ = top;
  return unarchiver;
}

// Shared last step of the one-call readers. A null unarchiver means that opening has already
// failed and reported its error, so nothing more is reported here. A root that is nil without an
// error is returned as nil and leaves the caller's error untouched.
id NSKeyedUnarchiver::decodeRoot(const Ref<NSKeyedUnarchiver>& unarchiver, Ref<NSError>* error) {
  if (!unarchiver) return nullptr;
  id root = unarchiver->decodeObjectForKey(kRootKey);
  unarchiver->finishDecoding();
  // The error is checked even when a root came back, because a failure anywhere below it makes the
  // whole result unusable.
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
  // The list has to be in place before decodeRoot runs, since objectAt hands out entries it has
  // already read without consulting allows again.
  if (unarchiver) unarchiver->setAllowedClasses(classes);
  return decodeRoot(unarchiver, error);
}

// ---- keyed values ---------------------------------------------------------------------------

id NSKeyedUnarchiver::fail(std::string problem) {
  failWithError(corruptArchive(std::move(problem)));
  return nullptr;
}

PropertyListNode NSKeyedUnarchiver::valueNode(std::string_view key) {
  // After an error or finishDecoding a key looks the same as a missing one. An initWithCoder that
  // carries on after a failure therefore gets nil, zero or false, and the error surfaces once
  // control is back in codedObject.
  if (error() || finished_ || !current_) return {};
  return current_.valueForKey(escapedKey(key).c_str());
}

bool NSKeyedUnarchiver::containsValueForKey(std::string_view key) { return bool(valueNode(key)); }

id NSKeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  PropertyListNode node = valueNode(key);
  // A missing key is not an error, just nil. A key that is present but holds no UID does fail the
  // decode.
  if (!node) return nullptr;
  uint64_t uid = 0;
  if (!uidOf(node, &uid)) return fail("the value for \"" + std::string(key) + "\" is not an object");
  return objectAt(uid);
}

// Numbers convert between their kinds; anything else under the key fails the decode.
bool NSKeyedUnarchiver::numberValue(std::string_view key, double* real, int64_t* integer) {
  PropertyListNode node = valueNode(key);
  *real = 0;
  *integer = 0;
  if (!node) return false;
  switch (node.type()) {
    case PropertyListType::Boolean:
      *real = *integer = node.boolean() ? 1 : 0;
      return true;
    // The node's integer is reinterpreted as signed, so a stored 2^64 - 5 reads as -5, in the real
    // output too.
    case PropertyListType::Integer:
      *integer = static_cast<int64_t>(node.integer());
      *real = double(*integer);
      return true;
    // 2.9 gives the integer 2 and -2.9 gives -2. The limit of 9.2e18 lies just under 2^63, beyond
    // which the cast would be undefined; a value such as 1e19, an infinity or a NaN leaves the
    // integer at 0 while the call still answers true.
    case PropertyListType::Real:
      *real = node.real();
      // Truncated toward zero, as a C conversion would, and only when it fits.
      if (std::isfinite(*real) && std::fabs(*real) < 9.2e18) *integer = static_cast<int64_t>(*real);
      return true;
    default:
      fail("the value for \"" + std::string(key) + "\" is not a number");
      return false;
  }
}

bool NSKeyedUnarchiver::decodeBoolForKey(std::string_view key) {
  double real;
  int64_t integer;
  // The real output is compared, not the integer, so a stored 0.5 counts as true although its
  // integer is 0.
  return numberValue(key, &real, &integer) && real != 0;
}

int64_t NSKeyedUnarchiver::decodeInt64ForKey(std::string_view key) {
  double real;
  int64_t integer;
  // The result can be ignored because the output is already zero when there is no number to read.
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
  // Cleared before the first return, so a missing key or a value of the wrong type leaves a length
  // of 0. Empty bytes also give 0; containsValueForKey tells that case from a missing key.
  if (length) *length = 0;
  PropertyListNode node = valueNode(key);
  if (!node) return nullptr;
  if (node.type() != PropertyListType::Data) {
    fail("the value for \"" + std::string(key) + "\" is not bytes");
    return nullptr;
  }
  const auto bytes = node.data();
  if (length) *length = NSUInteger(bytes.size());
  return bytes.data();
}

// ---- the object table -----------------------------------------------------------------------

id NSKeyedUnarchiver::objectAt(uint64_t uid) {
  if (error() || uid == 0) return nullptr;
  if (uid >= objects_.size()) return fail("a reference is out of range");
  switch (states_[uid]) {
    case State::Read:
      return decoded_[uid];
    // The entry is still being built further up the call stack. If A holds B and B holds A, the
    // second request for A ends here instead of recursing without end.
    case State::Reading:
      return fail("an object contains itself");
    case State::Unread:
      break;
  }
  // Nested objects recurse on the C++ stack, so the depth limit bounds how much of it an archive
  // can use.
  if (depth_ >= PropertyListGuard::kMaxDepth) return fail("objects are nested too deeply");
  // Must be marked before objectFromNode runs, or a cycle would not be noticed.
  states_[uid] = State::Reading;
  ++depth_;
  id object = objectFromNode(objects_[uid]);
  --depth_;
  // On failure nothing is stored, and the error test at the top of objectAt stops later requests
  // before they look at the state.
  if (error()) return nullptr;
  states_[uid] = State::Read;
  decoded_[uid] = object;
  return object;
}

// No list at all admits any class, while an empty list admits none. Null entries in the list are
// skipped. A refusal is recorded as an error here, so callers only need to return.
bool NSKeyedUnarchiver::allows(Class* cls) {
  if (!allowed_) return true;
  for (Class* allowed : *allowed_) {
    if (allowed && cls->isSubclassOfClass(allowed)) return true;
  }
  fail("class " + cls->name() + " is not among the allowed classes");
  return false;
}

id NSKeyedUnarchiver::objectFromNode(const PropertyListNode& node) {
  const PropertyListType type = node.type();
  switch (type) {
    case PropertyListType::Dictionary:
      return objectFromDictionary(node);
    case PropertyListType::String:
      // Nil without an error, so objectAt records the entry as read with a nil result.
      if (isString(node, kNull)) return nullptr;
      [[fallthrough]];
    case PropertyListType::Boolean:
    case PropertyListType::Integer:
    case PropertyListType::Real:
    case PropertyListType::Data:
    case PropertyListType::Date: {
      // A plain value stands for itself. Our archiver writes strings, numbers and data bare, and
      // other archivers write dates so as well.
      id value = PropertyListConversion::objectFromNode(node, NSPropertyListImmutable);
      if (!value) return fail(type == PropertyListType::String ? "a string is not UTF-8" : "a plain value cannot be read");
      // The class of a plain value is known only once it has been converted, so the check follows
      // construction here, whereas objectFromDictionary checks before building anything.
      return allows(value->objectClass()) ? value : nullptr;
    }
    default:
      return fail("an object entry is of no known kind");
  }
}

// Resolves a class reference to the class and the way its objects are read, cached by UID so that
// many objects of one class cost one name lookup. The returned pointer stays valid while nested
// decoding adds entries, because std::unordered_map does not move its elements when it rehashes.
const NSKeyedUnarchiver::ClassEntry* NSKeyedUnarchiver::classEntry(const PropertyListNode& classReference) {
  uint64_t uid = 0;
  if (!uidOf(classReference, &uid)) {
    fail("an object has no class reference");
    return nullptr;
  }
  // Looking in the cache before the range check is sound, as only UIDs that passed every check
  // below are stored.
  if (auto found = classEntries_.find(uid); found != classEntries_.end()) return &found->second;
  if (uid == 0 || uid >= objects_.size() || objects_[uid].type() != PropertyListType::Dictionary) {
    fail("an object's class reference leads to no class entry");
    return nullptr;
  }
  const PropertyListNode name = objects_[uid].valueForKey(kClassNameKey);
  if (name.type() != PropertyListType::String) {
    fail("a class entry has no class name");
    return nullptr;
  }
  // Matched on the exact recorded name. Any other class, a subclass of these included, keeps the
  // default Form::Coded and is read through NSCoding.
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
  const std::string_view className = name.string();
  ClassEntry entry;
  entry.cls = NSClassFromString(className);
  if (!entry.cls) {
    fail("an object names the unknown class \"" + std::string(className) + "\"");
    return nullptr;
  }
  if (auto form = kFoundationForms.find(className); form != kFoundationForms.end()) entry.form = form->second;
  return &classEntries_.emplace(uid, entry).first->second;
}

id NSKeyedUnarchiver::objectFromDictionary(const PropertyListNode& node) {
  const ClassEntry* entry = classEntry(node.valueForKey(kClass));
  if (!entry) return nullptr;
  // Refused before any content is followed, so nothing inside a refused object gets decoded.
  if (!allows(entry->cls)) return nullptr;
  // Gives an empty node for a value of the wrong type, so missing and mistyped content share one
  // error.
  auto leaf = [&](const char* key, PropertyListType type) {
    PropertyListNode value = node.valueForKey(key);
    return value.type() == type ? value : PropertyListNode();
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
      // Keys and values are two parallel lists, paired by position: keys[1] belongs to values[1].
      // Hence the length check before they are joined.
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
      PropertyListNode value = leaf(kStringKey, PropertyListType::String);
      if (!value) return fail("a string has no text");
      auto string = NSString::stringWithUTF8String(value.string());
      if (!string) return fail("a string is not UTF-8");
      if (entry->form == Form::MutableString) return makeRef<NSMutableString>(string->utf8());
      return string;
    }
    case Form::Data:
    case Form::MutableData: {
      PropertyListNode value = leaf(kDataKey, PropertyListType::Data);
      if (!value) return fail("a data object has no bytes");
      const auto bytes = value.data();
      std::vector<uint8_t> copy(bytes.begin(), bytes.end());
      if (entry->form == Form::MutableData) return makeRef<NSMutableData>(std::move(copy));
      return makeRef<NSData>(std::move(copy));
    }
    case Form::Date: {
      const PropertyListNode value = node.valueForKey(kTimeKey);
      if (value.type() != PropertyListType::Real && value.type() != PropertyListType::Integer) {
        return fail("a date has no time");
      }
      // An integer time goes through int64_t first, so that one before the reference date, such as
      // -86400, does not become a huge positive number.
      const double seconds = value.type() == PropertyListType::Real ? value.real()
                                                                    : double(static_cast<int64_t>(value.integer()));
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
bool NSKeyedUnarchiver::forEachUID(const PropertyListNode& node, const char* key, Visit visit) {
  const PropertyListNode list = node.valueForKey(key);
  if (list.type() != PropertyListType::Array) {
    fail(std::string("a collection has no \"") + key + "\" list");
    return false;
  }
  // Returning false ends the walk, so one bad element keeps the remaining ones from being decoded.
  list.forEachItem([&](const PropertyListNode& item) {
    uint64_t uid = 0;
    if (!uidOf(item, &uid)) {
      fail("a collection holds something other than references");
      return false;
    }
    visit(uid);
    return !error();
  });
  return !error();
}

// Every element of a list of UIDs; nil elements make the archive unsound.
bool NSKeyedUnarchiver::uidList(const PropertyListNode& node, const char* key, std::vector<id>& objects) {
  return forEachUID(node, key, [&](uint64_t uid) {
    id object = objectAt(uid);
    // The error test keeps a more precise failure from objectAt from being replaced by this
    // general one. A nil may still be pushed, but the false result tells the caller to drop the
    // list.
    if (!object && !error()) fail("a collection holds nil");
    objects.push_back(std::move(object));
  });
}

// The UIDs of a list, not yet followed.
bool NSKeyedUnarchiver::uids(const PropertyListNode& node, const char* key, std::vector<uint64_t>& references) {
  return forEachUID(node, key, [&](uint64_t uid) {
    references.push_back(uid);
  });
}

// Decodes the keys but only notes the values' UIDs. The root is looked up through valueNode, so
// call this while current_ is still the top dictionary and before finishDecoding.
std::optional<std::vector<NSKeyedUnarchiver::RootEntry>> NSKeyedUnarchiver::rootDictionaryEntries() {
  const PropertyListNode reference = valueNode(kRootKey);
  uint64_t uid = 0;
  if (!reference || !uidOf(reference, &uid) || uid == 0 || uid >= objects_.size() ||
      objects_[uid].type() != PropertyListType::Dictionary) {
    fail("the root object is no dictionary");
    return std::nullopt;
  }
  const PropertyListNode node = objects_[uid];
  const ClassEntry* entry = classEntry(node.valueForKey(kClass));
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
    // Checked now because objects_ is indexed just below. UID 0 is refused as well, in line with
    // uidList, which accepts no nil element.
    if (values[i] == 0 || values[i] >= objects_.size()) {
      fail("a reference is out of range");
      return std::nullopt;
    }
    const PropertyListNode value = objects_[values[i]];
    if (value.type() == PropertyListType::Dictionary) {
      // Only the class entry is read here. Whether the class is allowed is decided later, when
      // decodeRootValue reaches the value through objectAt.
      const ClassEntry* valueEntry = classEntry(value.valueForKey(kClass));
      if (!valueEntry) return std::nullopt;
      valueClass = valueEntry->cls;
    }
    entries.push_back({std::move(keys[i]), valueClass, values[i]});
  }
  return entries;
}

// Creates an empty instance and lets it read itself, with this unarchiver as the coder. Its
// initWithCoder may decode further objects, which can lead back into this method.
id NSKeyedUnarchiver::codedObject(const ClassEntry& entry, const PropertyListNode& node) {
  id instance = entry.cls->createInstance();
  auto* coding = dynamic_cast<NSCoding*>(instance.get());
  if (!coding) return fail("class " + entry.cls->name() + " cannot be read from an archive");
  // Kept on the stack so that nested objects unwind in order. It is restored before any return
  // below; otherwise the enclosing object would go on reading its keys from the wrong dictionary.
  PropertyListNode outer = current_;
  current_ = node;
  bool accepted = coding->initWithCoder(this);
  current_ = outer;
  // Checked before the refusal, so that the underlying problem is reported rather than the refusal
  // it may have led to.
  if (error()) return nullptr;
  if (!accepted) return fail("an object of class " + entry.cls->name() + " refused its archive");
  return instance;
}

BOPBOP_REGISTER(NSKeyedUnarchiver) {}
