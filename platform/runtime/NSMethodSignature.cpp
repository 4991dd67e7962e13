/*
 * Keeps a method's type encodings as strings, the return type apart from the arguments, and works
 * out counts, sizes and equality from them. A signature is built from a Method, whose list lacks
 * self and _cmd, or parsed from text that must already name them. Either way "@" and ":" end up at
 * indexes 0 and 1.
 */
#include "platform/runtime/NSMethodSignature.h"

#include <functional>

#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/TypeCode.h"

namespace {
const std::string kNoType;
}

NSMethodSignature::NSMethodSignature(std::string returnType, std::vector<std::string> argumentTypes)
    : returnType_(std::move(returnType)), argumentTypes_(std::move(argumentTypes)) {}

NSMethodSignature::NSMethodSignature(const Method& method) : returnType_(method.returnType) {
  argumentTypes_.reserve(method.argumentTypes.size() + 2);
  argumentTypes_.push_back("@");
  argumentTypes_.push_back(":");
  argumentTypes_.insert(argumentTypes_.end(), method.argumentTypes.begin(), method.argumentTypes.end());
}

// For "v12@0:4f8" the loop yields "v", "@", ":" and "f"; the first becomes the return type and the
// other three the arguments.
Ref<NSMethodSignature> NSMethodSignature::signatureWithObjCTypes(std::string_view types) {
  std::vector<std::string> parts;
  while (!types.empty()) {
    size_t length = TypeEncoding::skip(types);
    std::string_view part = types.substr(0, length);
    // A part that is nothing but qualifiers names no type, so the whole text is refused.
    if (TypeEncoding::withoutQualifiers(part).empty()) return nullptr;
    parts.emplace_back(part);
    types.remove_prefix(length);
    // Frame offsets after each type ("v12@0:4f8") say nothing we need.
    while (!types.empty() && (types[0] == '-' || (types[0] >= '0' && types[0] <= '9'))) types.remove_prefix(1);
  }
  if (parts.size() < 3 || parts[1] != "@" || parts[2] != ":") return nullptr;
  std::string returnType = std::move(parts[0]);
  parts.erase(parts.begin());
  return Ref<NSMethodSignature>(new NSMethodSignature(std::move(returnType), std::move(parts)));
}

const std::string& NSMethodSignature::getArgumentTypeAtIndex(size_t index) const {
  return index < argumentTypes_.size() ? argumentTypes_[index] : kNoType;
}

size_t NSMethodSignature::methodReturnLength() const { return TypeEncoding::sizeOf(returnType_); }

size_t NSMethodSignature::frameLength() const {
  size_t length = 0;
  for (const std::string& type : argumentTypes_) {
    size_t alignment = TypeEncoding::alignmentOf(type);
    // Rounds up to the argument's alignment before adding its size: length 20 with alignment 8
    // gives (20 + 7) / 8 * 8 = 24. The end is not padded.
    length = (length + alignment - 1) / alignment * alignment + TypeEncoding::sizeOf(type);
  }
  return length;
}

bool NSMethodSignature::isEqual(const NSObject* other) const {
  auto* signature = dynamic_cast<const NSMethodSignature*>(other);
  return signature && signature->returnType_ == returnType_ && signature->argumentTypes_ == argumentTypes_;
}

// Equal signatures join to the same text, so they hash alike as isEqual requires.
size_t NSMethodSignature::hash() const { return std::hash<std::string>()(description()); }

std::string NSMethodSignature::description() const {
  std::string text = returnType_;
  for (const std::string& type : argumentTypes_) text += type;
  return text;
}

BOPBOP_REGISTER(NSMethodSignature) { cls.method<&NSMethodSignature::numberOfArguments>("numberOfArguments"); }
