#include "platform/foundation/NSValue.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

size_t roundUp(size_t value, size_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// Describes the structure `type` at `bytes`; false when a field is not a plain number or structure.
bool describeFields(std::string_view type, const uint8_t* bytes, std::string& out) {
  type = TypeEncoding::withoutQualifiers(type);
  if (type.empty()) return false;
  if (type[0] != '{') {
    auto number = NSNumber::numberWithBytes(bytes, type[0]);
    if (!number || type.size() != 1) return false;
    out += number->description();
    return true;
  }
  size_t equals = type.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view fields = type.substr(equals + 1, type.size() - equals - 2);
  out += '{';
  size_t offset = 0;
  bool first = true;
  while (!fields.empty()) {
    size_t length = TypeEncoding::skip(fields);
    std::string_view field = fields.substr(0, length);
    offset = roundUp(offset, TypeEncoding::alignmentOf(field));
    if (!first) out += ", ";
    first = false;
    if (!describeFields(field, bytes + offset, out)) return false;
    offset += TypeEncoding::sizeOf(field);
    fields.remove_prefix(length);
  }
  out += '}';
  return true;
}

}  // namespace

NSValue::NSValue(const void* bytes, std::string encoding) : encoding_(std::move(encoding)) {
  bytes_.resize(TypeEncoding::sizeOf(encoding_));
  if (bytes && !bytes_.empty()) std::memcpy(bytes_.data(), bytes, bytes_.size());
}

Ref<NSValue> NSValue::valueWithBytesObjCType(const void* bytes, const char* encoding) {
  return makeRef<NSValue>(bytes, encoding ? encoding : "");
}

void NSValue::getValue(void* buffer) const {
  if (!bytes_.empty()) std::memcpy(buffer, bytes_.data(), bytes_.size());
}

NSRange NSValue::rangeValue() const {
  NSRange range;
  return getValue(&range) ? range : NSRange{};
}

bool NSValue::isEqual(const NSObject* other) const {
  auto* value = dynamic_cast<const NSValue*>(other);
  return value && value->encoding_ == encoding_ && value->bytes_ == bytes_;
}

size_t NSValue::hash() const {
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}

std::string NSValue::description() const {
  std::string out;
  if (encoding_.starts_with("{") && describeFields(encoding_, bytes_.data(), out)) return out;
  static const char kHex[] = "0123456789abcdef";
  out = "<";
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (i && i % 4 == 0) out += ' ';
    out += kHex[bytes_[i] >> 4];
    out += kHex[bytes_[i] & 15];
  }
  return out + ">";
}

BOPBOP_REGISTER(NSValue) {
  cls.classMethod<&NSValue::valueWithRange>("valueWithRange:");
  cls.method<&NSValue::objCType>("objCType");
  cls.method<&NSValue::rangeValue>("rangeValue");
}
