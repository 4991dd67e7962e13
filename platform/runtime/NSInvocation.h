#pragma once
// A message built at run time: a target, a selector and argument bytes laid out by a method
// signature. Object arguments are retained while the invocation holds them. invoke() checks that
// the target's method has the signature's types before it reads any bytes, so a stale or wrong
// signature logs a line instead of misreading memory.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/runtime/NSMethodSignature.h"
#include "platform/runtime/NSObject.h"

struct Method;

class NSInvocation : public NSObject {
  BOPBOP_CLASS(NSInvocation, NSObject)

  explicit NSInvocation(Ref<NSMethodSignature> signature);
  static Ref<NSInvocation> invocationWithMethodSignature(const Ref<NSMethodSignature>& signature);

  const Ref<NSMethodSignature>& methodSignature() const noexcept { return signature_; }
  const id& target() const noexcept { return target_; }
  void setTarget(id target) { target_ = std::move(target); }
  Selector selector() const noexcept { return selector_; }
  void setSelector(Selector selector) { selector_ = selector; }

  // Index 0 is the target and 1 the selector, as the platform counts; explicit arguments start at 2.
  // `bytes` holds a value of the argument's type (an object as NSObject*). Out-of-range indexes are
  // ignored.
  void setArgumentAtIndex(const void* bytes, size_t index);
  void getArgumentAtIndex(void* bytes, size_t index) const;
  void setObjectArgumentAtIndex(const id& object, size_t index);

  // False (after a log line) when the target is nil, lacks the method or has other types.
  bool invoke();
  bool invokeWithTarget(const id& target);

  // The result's bytes (an object result as NSObject*, owned by the invocation).
  void getReturnValue(void* bytes) const;
  const id& returnObject() const noexcept { return returnObject_; }
  const void* returnBytes() const noexcept { return returnBytes_.get(); }

 private:
  void* argumentSlot(size_t index) const;
  // The target's method when it fits the signature, remembered for the last class and selector.
  const Method* checkedMethod();

  Ref<NSMethodSignature> signature_;
  id target_;
  Selector selector_;
  std::vector<size_t> offsets_;  // of each explicit argument in frame_
  std::vector<size_t> sizes_;    // and its size
  std::vector<bool> isObject_;   // whether it is an object the invocation retains
  size_t returnLength_ = 0;
  bool returnsObject_ = false;
  std::unique_ptr<std::max_align_t[]> frame_;  // the explicit arguments' bytes
  std::vector<id> retained_;                   // the object arguments, by explicit index
  std::vector<void*> argumentPointers_;        // into frame_, as Method::invoke takes them
  const Class* checkedClass_ = nullptr;
  Selector checkedSelector_;
  const Method* checkedMethod_ = nullptr;
  std::unique_ptr<std::max_align_t[]> returnBytes_;
  id returnObject_;
};
