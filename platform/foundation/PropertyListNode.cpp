/*
 * Gives one way of reading two kinds of node: an object inside a binary list when reader_ is set,
 * otherwise a libplist node, or nothing when both are null. The accessors for single values check
 * type() first and answer zero, false or an empty view for a node of another type. Strings and
 * data come back as views, so they must not outlive the document or tree they were read from.
 */
#include "platform/foundation/PropertyListNode.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace binary_property_list;

namespace {

PropertyListType typeOfTree(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: return PropertyListType::Boolean;
    case PLIST_UINT: return PropertyListType::Integer;
    case PLIST_REAL: return PropertyListType::Real;
    case PLIST_DATE: return PropertyListType::Date;
    case PLIST_DATA: return PropertyListType::Data;
    case PLIST_STRING: return PropertyListType::String;
    case PLIST_ARRAY: return PropertyListType::Array;
    case PLIST_DICT: return PropertyListType::Dictionary;
    case PLIST_UID: return PropertyListType::UID;
    default: return PropertyListType::None;
  }
}

// A set is reported as an array, and both string encodings as String. kSimple is a boolean only
// for low 0x8 and 0x9; its other values have no type here.
PropertyListType typeOfObject(const BinaryPropertyListReader::Object& object) {
  switch (object.kind) {
    case kSimple: return object.low == 0x8 || object.low == 0x9 ? PropertyListType::Boolean : PropertyListType::None;
    case kInteger: return PropertyListType::Integer;
    case kReal: return PropertyListType::Real;
    case kDate: return PropertyListType::Date;
    case kData: return PropertyListType::Data;
    case kASCIIString:
    case kUTF16String: return PropertyListType::String;
    case kUID: return PropertyListType::UID;
    case kArray:
    case kSet: return PropertyListType::Array;
    case kDictionary: return PropertyListType::Dictionary;
    default: return PropertyListType::None;
  }
}

// A real of four or eight bytes (the guard refuses other widths).
double realOf(const BinaryPropertyListReader::Object& object) {
  if (object.low == 2) return double(std::bit_cast<float>(uint32_t(readBigEndian(object.payload, 4))));
  return std::bit_cast<double>(readBigEndian(object.payload, 8));
}

// A conversion toward zero as x86 makes it, which libplist's C casts compile to: a value out of
// range (or NaN) gives the lowest one.
template <class Integer>
Integer truncated(double value) {
  constexpr double kLimit = -double(std::numeric_limits<Integer>::min());  // 2^31 or 2^63
  // The lower bound is one past the limit because the fraction is dropped: for int32_t,
  // -2147483648.5 still becomes -2147483648. In 64 bits that subtraction rounds away and -2^63
  // itself fails the test, but the value returned is the same. NaN fails the comparisons.
  if (!(value > -kLimit - 1 && value < kLimit)) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(value);
}

}  // namespace

PropertyListType PropertyListNode::type() const {
  if (reader_) return typeOfObject(object());
  return tree_ ? typeOfTree(tree_) : PropertyListType::None;
}

bool PropertyListNode::boolean() const {
  if (type() != PropertyListType::Boolean) return false;
  if (reader_) return object().low == 0x9;
  uint8_t value = 0;
  plist_get_bool_val(tree_, &value);
  return value != 0;
}

uint64_t PropertyListNode::integer() const {
  if (type() != PropertyListType::Integer) return 0;
  if (reader_) {
    const auto number = object();
    const size_t width = size_t(1) << number.low;
    // An integer may be stored in 16 bytes, of which the last 8, the low half in big-endian order,
    // are kept: with low 4 the read starts at payload + 8.
    return width > 8 ? readBigEndian(number.payload + width - 8, 8) : readBigEndian(number.payload, width);
  }
  uint64_t value = 0;
  plist_get_uint_val(tree_, &value);
  return value;
}

double PropertyListNode::real() const {
  if (type() != PropertyListType::Real) return 0;
  if (reader_) return realOf(object());
  double value = 0;
  plist_get_real_val(tree_, &value);
  return value;
}

void PropertyListNode::date(int32_t* seconds, int32_t* microseconds) const {
  *seconds = 0;
  *microseconds = 0;
  if (type() != PropertyListType::Date) return;
  if (!reader_) return plist_get_date_val(tree_, seconds, microseconds);
  // The fraction is taken against a 64-bit truncation, so it stays right when the seconds do not
  // fit in 32 bits: 1.5 gives 1 and 500000, and 3000000000.5 gives the lowest int32_t and 500000.
  const double value = realOf(object());
  *seconds = truncated<int32_t>(value);
  *microseconds = truncated<int32_t>(std::fabs((value - double(truncated<int64_t>(value))) * 1000000));
}

uint64_t PropertyListNode::uid() const {
  if (type() != PropertyListType::UID) return 0;
  if (reader_) {
    const auto uid = object();
    // low holds one less than the byte count, so 3 means four bytes.
    return uidValue(uid.payload, size_t(uid.low) + 1);
  }
  uint64_t value = 0;
  plist_get_uid_val(tree_, &value);
  return value;
}

std::string_view PropertyListNode::string() const {
  if (type() != PropertyListType::String) return {};
  if (reader_) return reader_->string(object_, object());
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(tree_, &length);
  return text ? std::string_view(text, length) : std::string_view();
}

std::span<const uint8_t> PropertyListNode::data() const {
  if (type() != PropertyListType::Data) return {};
  if (reader_) {
    const auto data = object();
    return {data.payload, data.items};
  }
  uint64_t length = 0;
  auto* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(tree_, &length));
  return bytes ? std::span<const uint8_t>(bytes, length) : std::span<const uint8_t>();
}

uint64_t PropertyListNode::count() const {
  switch (type()) {
    case PropertyListType::Array: return reader_ ? object().items : plist_array_get_size(tree_);
    case PropertyListType::Dictionary: return reader_ ? object().items : plist_dict_get_size(tree_);
    default: return 0;
  }
}

PropertyListNode PropertyListNode::valueForKey(const char* key) const {
  // plist_dict_get_item is asked only of a dictionary; for a missing key it gives null, which
  // becomes an empty node.
  if (!reader_) return tree_ && type() == PropertyListType::Dictionary ? plist_dict_get_item(tree_, key) : nullptr;
  const auto dictionary = object();
  if (dictionary.kind != kDictionary) return {};
  const std::string_view wanted(key);
  for (uint64_t i = 0; i < dictionary.items; ++i) {
    // A dictionary's references are all its keys and then all its values: with 3 entries, the
    // value of key 1 is reference 4. The scan is linear, and the first of two equal keys wins.
    if (referenced(dictionary, i).string() == wanted) return referenced(dictionary, dictionary.items + i);
  }
  return {};
}
