/*
 * Packs the arguments of a run-time message into one aligned buffer and hands the target's method
 * pointers into it. The constructor derives the layout from the signature once, and later calls
 * only copy bytes in or out at those offsets. Objects are stored twice, as raw pointers in the
 * buffer and as strong references beside it, and the two must change together. A target and
 * selector have to be set before invoking, and the result is read afterwards from storage that the
 * next successful call overwrites.
 */
#include "platform/runtime/NSInvocation.h"

#include <cstring>

#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/RuntimeHooks.h"
#include "platform/runtime/TypeCode.h"

namespace {

// Class objects ("#") count as objects too, since they are passed as NSObject pointers and held
// the same way. Qualifiers are removed first, so "r@" is still recognised; an empty type is not an
// object.
bool isObjectType(const std::string& type) {
  std::string_view bare = TypeEncoding::withoutQualifiers(type);
  return !bare.empty() && (bare[0] == '@' || bare[0] == '#');
}

std::unique_ptr<std::max_align_t[]> zeroedBlock(size_t bytes) {
  // Rounds up to whole units: with 16-byte units, 17 bytes take (17 + 15) / 16 = 2. Zero bytes
  // still get one unit, so argument and result pointers are valid for a method without either.
  size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  return std::make_unique<std::max_align_t[]>(units ? units : 1);  // value-initialised: zero
}

// Compares without qualifiers and class names: "r*" is "*", "@\"NSString\"" is "@".
bool sameType(const std::string& a, const std::string& b) {
  auto plain = [](const std::string& type) {
    std::string_view bare = TypeEncoding::withoutQualifiers(type);
    return bare.starts_with("@") ? std::string_view("@") : bare;
  };
  return plain(a) == plain(b);
}

}  // namespace

NSInvocation::NSInvocation(Ref<NSMethodSignature> signature) : signature_(std::move(signature)) {
  // Self and the selector are kept outside the buffer. The comparison prevents the unsigned
  // subtraction from wrapping when a signature has fewer than two arguments.
  size_t explicitCount = signature_->numberOfArguments() > 2 ? signature_->numberOfArguments() - 2 : 0;
  size_t length = 0;
  for (size_t i = 0; i < explicitCount; ++i) {
    const std::string& type = signature_->getArgumentTypeAtIndex(i + 2);
    size_t alignment = std::max<size_t>(1, TypeEncoding::alignmentOf(type));
    // Moves up to the next multiple of the alignment; the minimum of 1 above avoids a division by
    // zero. For "cCsSi" the offsets are 0, 1, 2, 4 and 8, the int skipping two bytes.
    length = (length + alignment - 1) / alignment * alignment;
    offsets_.push_back(length);
    sizes_.push_back(TypeEncoding::sizeOf(type));
    isObject_.push_back(isObjectType(type));
    length += sizes_.back();
  }
  returnLength_ = signature_->methodReturnLength();
  returnsObject_ = isObjectType(signature_->methodReturnType());
  frame_ = zeroedBlock(length);
  retained_.resize(explicitCount);
  // Must follow the allocation of frame_, as these are addresses inside it. The buffer is never
  // reallocated, so they stay valid and later argument changes are seen through them.
  for (size_t i = 0; i < explicitCount; ++i) argumentPointers_.push_back(argumentSlot(i + 2));
  returnBytes_ = zeroedBlock(returnLength_);
}

Ref<NSInvocation> NSInvocation::invocationWithMethodSignature(const Ref<NSMethodSignature>& signature) {
  return signature ? makeRef<NSInvocation>(signature) : nullptr;
}

// Does no range check: index must be at least 2 and belong to an explicit argument, which its
// callers ensure.
void* NSInvocation::argumentSlot(size_t index) const {
  return reinterpret_cast<unsigned char*>(frame_.get()) + offsets_[index - 2];
}

void NSInvocation::setArgumentAtIndex(const void* bytes, size_t index) {
  if (index == 0) {
    setTarget(id(*static_cast<NSObject* const*>(bytes)));
    return;
  }
  if (index == 1) {
    setSelector(*static_cast<const Selector*>(bytes));
    return;
  }
  if (index - 2 >= offsets_.size()) return;
  // Keeps the object alive for as long as the raw pointer copied below may be used, and releases
  // the one previously held at this index.
  if (isObject_[index - 2]) retained_[index - 2] = id(*static_cast<NSObject* const*>(bytes));
  std::memcpy(argumentSlot(index), bytes, sizes_[index - 2]);
}

void NSInvocation::getArgumentAtIndex(void* bytes, size_t index) const {
  if (index == 0) {
    NSObject* target = target_.get();
    std::memcpy(bytes, &target, sizeof target);
  } else if (index == 1) {
    std::memcpy(bytes, &selector_, sizeof selector_);
  } else if (index - 2 < offsets_.size()) {
    std::memcpy(bytes, argumentSlot(index), sizes_[index - 2]);
  }
}

void NSInvocation::setObjectArgumentAtIndex(const id& object, size_t index) {
  NSObject* raw = object.get();
  setArgumentAtIndex(&raw, index);
}

// Needs a non-null target. Only a successful match is remembered, so a failure is checked and
// logged again on each call. The signature isn't part of the key because it is fixed at
// construction.
const Method* NSInvocation::checkedMethod() {
  Class* cls = target_->objectClass();
  if (cls == checkedClass_ && selector_ == checkedSelector_) return checkedMethod_;
  const Method* method = cls->instanceMethod(selector_);
  if (!method) {
    runtime_detail::runtimeLog(target_->className() + " does not respond to " + selector_.name());
    return nullptr;
  }
  // The counts are compared first, so the loop can't run past the method's argument list.
  bool matches =
      method->argumentTypes.size() == offsets_.size() && sameType(method->returnType, signature_->methodReturnType());
  for (size_t i = 0; matches && i < offsets_.size(); ++i) {
    matches = sameType(method->argumentTypes[i], signature_->getArgumentTypeAtIndex(i + 2));
  }
  if (!matches) {
    runtime_detail::runtimeLog("NSInvocation: the signature " + signature_->description() + " does not fit " +
                               target_->className() + " " + selector_.name() + " (" + method->typeEncoding() + ")");
    return nullptr;
  }
  checkedClass_ = cls;
  checkedSelector_ = selector_;
  checkedMethod_ = method;
  return method;
}

bool NSInvocation::invoke() {
  if (!target_) {
    runtime_detail::runtimeLog("NSInvocation: no target for " + selector_.name());
    return false;
  }
  const Method* method = checkedMethod();
  if (!method) return false;
  // An object result is written straight into a strong reference, which keeps it alive after the
  // call; other results go into the raw buffer.
  void* result = returnsObject_ ? static_cast<void*>(&returnObject_) : returnBytes_.get();
  id keepTarget = target_;  // the method may clear our target
  method->invoke(keepTarget.get(), argumentPointers_.data(), result);
  return true;
}

bool NSInvocation::invokeWithTarget(const id& target) {
  setTarget(target);
  return invoke();
}

// The caller's buffer must have room for the full return type. A refused invoke leaves the earlier
// result in place, so check its return value before reading here.
void NSInvocation::getReturnValue(void* bytes) const {
  if (returnsObject_) {
    NSObject* raw = returnObject_.get();
    std::memcpy(bytes, &raw, sizeof raw);
  } else {
    std::memcpy(bytes, returnBytes_.get(), returnLength_);
  }
}

BOPBOP_REGISTER(NSInvocation) {
  cls.method<&NSInvocation::invoke>("invoke");
  cls.method<&NSInvocation::target>("target");
}
