/*
 * Converts in two directions by recursion. objectFromNode turns nodes into newly made objects, and
 * one part without a value makes the whole result null. nodeFromObject builds a libplist tree
 * through a NodeBuilder, which tests the object's class, recurses into containers and counts the
 * depth itself, since an object graph has not been through PropertyListGuard. The first part
 * refused stops the build, frees what was made and supplies the error text.
 */
#include "platform/foundation/PropertyListConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/KeyedArchiveUID.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListGuard.h"

// ---- nodes to objects -----------------------------------------------------------------------

namespace {

// A null string is passed on as null, which fails the conversion. Keys are asked for with
// mutableLeaf false, so they stay immutable under every option.
Ref<NSString> stringFromUTF8(std::string_view text, bool mutableLeaf) {
  auto string = NSString::stringWithUTF8String(text);
  if (!string || !mutableLeaf) return string;
  return makeRef<NSMutableString>(string->utf8());
}

id objectFrom(const PropertyListNode& node, NSPropertyListMutabilityOptions mutability) {
  bool mutableContainers = mutability != NSPropertyListImmutable;
  bool mutableLeaves = mutability == NSPropertyListMutableContainersAndLeaves;
  switch (node.type()) {
    case PropertyListType::Boolean:
      return NSNumber::numberWithBool(node.boolean());
    case PropertyListType::Integer:
      // The 64 bits are reread as signed, so 2^64 - 1 becomes -1.
      return NSNumber::numberWithLongLong(static_cast<long long>(node.integer()));
    case PropertyListType::Real:
      return NSNumber::numberWithDouble(node.real());
    case PropertyListType::String:
      return stringFromUTF8(node.string(), mutableLeaves);
    case PropertyListType::Data: {
      const auto bytes = node.data();
      // node.data() is a view of bytes the object would not own, so it gets a copy.
      std::vector<uint8_t> copy(bytes.begin(), bytes.end());
      if (mutableLeaves) return makeRef<NSMutableData>(std::move(copy));
      return makeRef<NSData>(std::move(copy));
    }
    case PropertyListType::Date: {
      // libplist answers the whole seconds truncated toward zero and the fraction's size; a
      // date past its 32-bit range comes back as garbage, held here inside what a property list
      // can be written with again.
      int32_t seconds = 0, microseconds = 0;
      node.date(&seconds, &microseconds);
      // Widened to double before fabs because the lowest int32_t has no positive counterpart; the
      // cap keeps the fraction below one second.
      const double fraction = std::min(std::fabs(double(microseconds)), 999999.0) / 1e6;
      const double interval = seconds < 0 ? double(seconds) - fraction : double(seconds) + fraction;
      return NSDate::dateWithTimeIntervalSinceReferenceDate(
          std::clamp(interval, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
    }
    case PropertyListType::UID:
      return makeRef<KeyedArchiveUID>(node.uid());
    case PropertyListType::Array: {
      std::vector<id> objects;
      objects.reserve(node.count());
      node.forEachItem([&](const PropertyListNode& item) {
        id object = objectFrom(item, mutability);
        if (!object) return false;
        objects.push_back(std::move(object));
        return true;
      });
      // A refused item is not added, so the objects come out fewer than count() and the array is
      // refused with it.
      if (objects.size() != node.count()) return nullptr;
      if (mutableContainers) return makeRef<NSMutableArray>(std::move(objects));
      return makeRef<NSArray>(std::move(objects));
    }
    case PropertyListType::Dictionary: {
      uint64_t uid = 0;
      // Asked before the entries are read, or the XML form of a UID would come out as an ordinary
      // dictionary.
      if (keyed_archive::uidOf(node, &uid)) return makeRef<KeyedArchiveUID>(uid);
      std::vector<NSDictionary::Entry> entries;
      entries.reserve(node.count());
      bool sound = true;
      node.forEachEntry([&](std::string_view key, const PropertyListNode& value) {
        auto keyString = stringFromUTF8(key, false);
        id object = keyString ? objectFrom(value, mutability) : nullptr;
        if (!object) return sound = false;
        entries.emplace_back(std::move(keyString), std::move(object));
        return true;
      });
      if (!sound) return nullptr;
      if (mutableContainers) return makeRef<NSMutableDictionary>(entries);
      return makeRef<NSDictionary>(entries);
    }
    default:
      return nullptr;
  }
}

}  // namespace

id PropertyListConversion::objectFromNode(const PropertyListNode& node, NSPropertyListMutabilityOptions mutability) {
  return node ? objectFrom(node, mutability) : nullptr;
}

// ---- objects to nodes -----------------------------------------------------------------------

namespace {

// Each node returned by build belongs to its caller until it is put in an array or dictionary
// node, which then frees it with itself. depth_ and problem_ last for the builder's life, so every
// conversion starts with a new one.
class NodeBuilder {
 public:
  // Null, with `problem_` set, when some part is not a property list.
  plist_t build(const NSObject* object) {
    if (!object) return refuse("nil inside a property list");
    if (auto* string = dynamic_cast<const NSString*>(object)) return plist_new_string(string->UTF8String());
    if (auto* number = dynamic_cast<const NSNumber*>(object)) return numberNode(number);
    if (auto* data = dynamic_cast<const NSData*>(object)) {
      return plist_new_data(reinterpret_cast<const char*>(data->bytes()), data->length());
    }
    if (auto* date = dynamic_cast<const NSDate*>(object)) return dateNode(date);
    if (auto* uid = dynamic_cast<const KeyedArchiveUID*>(object)) return plist_new_uid(uid->value());
    // Property-list leaves have returned by now, so they use up no depth. depth_ is 0 for the
    // outermost container: 512 nested containers pass and a 513th is refused, which is also what
    // ends a cycle.
    if (depth_ >= PropertyListGuard::kMaxDepth) return refuse("nested too deeply, or contains itself");
    ++depth_;
    plist_t node = nullptr;
    if (auto* array = dynamic_cast<const NSArray*>(object)) {
      node = arrayNode(array);
    } else if (auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
      node = dictionaryNode(dictionary);
    } else {
      refuse("a " + object->className() + " is not a property-list object");
    }
    // Reached after a refusal too, so the count stays balanced.
    --depth_;
    return node;
  }

  const std::string& problem() const noexcept { return problem_; }

 private:
  // The bool test comes first, or a boolean would be written as an integer. Unsigned type codes go
  // through unsignedLongLongValue so that values past 2^63 - 1 survive; the others are read
  // signed, and -1 is handed over as 2^64 - 1, the same bits.
  static plist_t numberNode(const NSNumber* number) {
    char code = number->objCType()[0];
    if (code == 'B') return plist_new_bool(number->boolValue());
    if (number->isFloatingPoint()) return plist_new_real(number->doubleValue());
    if (code == 'Q' || code == 'L' || code == 'I' || code == 'S' || code == 'C') {
      return plist_new_uint(number->unsignedLongLongValue());
    }
    return plist_new_uint(static_cast<uint64_t>(number->longLongValue()));
  }

  // libplist keeps whole seconds in 32 bits: 1933 to 2069.
  plist_t dateNode(const NSDate* date) {
    double interval = date->timeIntervalSinceReferenceDate();
    // Rounding down keeps the fraction from being negative before the reference date: -1.5 becomes
    // -2 seconds and 500000 microseconds.
    double seconds = std::floor(interval);
    // Written as a negated range so that NaN, which fails the comparisons, is refused too; the
    // casts to int32_t below rely on it.
    if (!(seconds >= std::numeric_limits<int32_t>::min() && seconds <= std::numeric_limits<int32_t>::max())) {
      return refuse("the date " + date->description() + " is out of the range a property list keeps");
    }
    auto microseconds = static_cast<int32_t>(std::lround((interval - seconds) * 1e6));
    // Rounding can fill the second: 1.9999997 gives 1 and 1000000, carried to 2 and 0. In the last
    // second of the range there is no room to carry, so the microseconds are capped at 999999
    // instead.
    if (microseconds == 1000000 && seconds < std::numeric_limits<int32_t>::max()) {
      seconds += 1;
      microseconds = 0;
    }
    return plist_new_date(static_cast<int32_t>(seconds), std::min(microseconds, 999999));
  }

  plist_t arrayNode(const NSArray* array) {
    plist_t node = plist_new_array();
    for (const id& element : *array) {
      plist_t item = build(element.get());
      if (!item) return discard(node);
      plist_array_append_item(node, item);
    }
    return node;
  }

  plist_t dictionaryNode(const NSDictionary* dictionary) {
    plist_t node = plist_new_dict();
    for (const auto& [key, value] : *dictionary) {
      // Checked before the value is built, so that a refusal has only the dictionary node to free.
      auto* text = dynamic_cast<const NSString*>(key.get());
      if (!text) {
        refuse("a dictionary key is not a string");
        return discard(node);
      }
      plist_t item = build(value.get());
      if (!item) return discard(node);
      plist_dict_set_item(node, text->UTF8String(), item);
    }
    return node;
  }

  plist_t refuse(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    return nullptr;
  }
  static plist_t discard(plist_t node) {
    plist_free(node);
    return nullptr;
  }

  size_t depth_ = 0;
  std::string problem_;
};

}  // namespace

plist_t PropertyListConversion::nodeFromObject(const NSObject* object, Ref<NSError>* error) {
  NodeBuilder builder;
  plist_t node = builder.build(object);
  if (!node) {
    reportError(error, errorWithDescription(NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
                                            "Property list invalid for format: " + builder.problem()));
  }
  return node;
}

// Builds and frees the whole tree to find out, so the test costs as much as a conversion.
bool PropertyListConversion::isPropertyList(const NSObject* object) {
  plist_t node = nodeFromObject(object, nullptr);
  plist_free(node);
  return node != nullptr;
}
