#pragma once
// A message sent from C++ through the registry, typed at the call site:
//   static CallSite<float(int)> scaled("scaledBy:");
//   float value = scaled(object, 3);   // 0 (and a log line) when the object has no such method
// Each site remembers the method it found for each receiver class, so a repeated send costs one
// virtual call for the class, one pointer compare and the method's own call; the selector is
// interned once, when the site is made.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/Class.h"
#include "platform/runtime/TypeCode.h"

namespace runtime_detail {
const Method* findTypedMethod(Class* cls, Selector selector, const std::string& returnType,
                              const std::vector<std::string>& argumentTypes);
}

template <class Signature>
class CallSite;

template <class R, class... A>
class CallSite<R(A...)> {
 public:
  explicit CallSite(const char* selector) : selector_(selector) {}

  R operator()(NSObject* receiver, A... arguments) const {
    const Method* method = receiver ? lookup(receiver->objectClass()) : nullptr;
    if (!method) return R();
    // Braces: with no arguments, parentheses would declare a function.
    std::tuple<typename TypeCode<runtime_detail::Bare<A>>::Slot...> slots{
        TypeCode<runtime_detail::Bare<A>>::toSlot(arguments)...};
    void* pointers[sizeof...(A) + 1] = {};
    std::apply(
        [&](auto&... slot) {
          size_t i = 0;
          ((pointers[i++] = &slot), ...);
        },
        slots);
    if constexpr (std::is_void_v<R>) {
      method->invoke(receiver, pointers, nullptr);
    } else if constexpr (std::is_same_v<typename TypeCode<runtime_detail::Bare<R>>::Slot, NSObject*>) {
      id result;
      method->invoke(receiver, pointers, &result);
      return TypeCode<runtime_detail::Bare<R>>::fromResult(&result);
    } else {
      typename TypeCode<runtime_detail::Bare<R>>::Slot result{};
      method->invoke(receiver, pointers, &result);
      return result;
    }
  }

  Selector selector() const noexcept { return selector_; }

 private:
  struct Entry {
    Class* cls;
    const Method* method;  // null when the class has no method of these types
  };

  const Method* lookup(Class* cls) const {
    const Entry* last = last_.load(std::memory_order_acquire);
    if (last && last->cls == cls) return last->method;
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& entry : entries_) {
      if (entry->cls == cls) {
        last_.store(entry.get(), std::memory_order_release);
        return entry->method;
      }
    }
    const Method* method =
        runtime_detail::findTypedMethod(cls, selector_, TypeCode<runtime_detail::Bare<R>>::encoding(),
                                        {TypeCode<runtime_detail::Bare<A>>::encoding()...});
    entries_.push_back(std::make_unique<Entry>(Entry{cls, method}));
    last_.store(entries_.back().get(), std::memory_order_release);
    return method;
  }

  Selector selector_;
  mutable std::atomic<const Entry*> last_{nullptr};
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<Entry>> entries_;  // one per receiver class seen; never shrinks
};
