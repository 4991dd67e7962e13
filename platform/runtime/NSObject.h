#pragma once
// The root of every object: intrusive reference counting and zeroing weak links.
//
// Counting starts at zero; the first Ref takes it to one. An object is deleted when its last
// strong reference goes; Weak links turn nil at that moment. Refs made to an object while its
// destructor runs never delete it a second time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Ref.h"
#include "platform/runtime/Selector.h"

class Class;
class NSDictionary;
class NSMethodSignature;
template <class T>
class ClassBuilder;
class NSObject;

namespace runtime_detail {
struct WeakControl;
WeakControl* weakControlRetain(WeakControl* control) noexcept;
void weakControlRelease(WeakControl* control) noexcept;
NSObject* weakControlLock(WeakControl* control) noexcept;  // returns a retained object or null
}  // namespace runtime_detail

// Declares a class to the runtime; the first line of the class body (leaves the body public).
// The matching BOPBOP_REGISTER(Name) { ... } in the .cpp lists the members reachable by name.
#define BOPBOP_CLASS(Name, Super)                       \
 public:                                                \
  using Superclass = Super;                             \
  static constexpr const char* kClassName = #Name;      \
  static Class* staticClass();                          \
  static void registerMembers(ClassBuilder<Name>& cls); \
  Class* objectClass() const override { return staticClass(); }

// `id` of the platform: any object.
using id = Ref<NSObject>;

class NSObject {
 public:
  using Superclass = void;
  static constexpr const char* kClassName = "NSObject";
  static Class* staticClass();
  static void registerMembers(ClassBuilder<NSObject>& cls);

  NSObject() noexcept = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject();

  // Used by Ref; code never calls these by hand.
  void retainObject() const noexcept;
  void releaseObject() const noexcept;
  uint32_t retainCount() const noexcept;

  // The selector `class`; for a class object its metaclass.
  virtual Class* objectClass() const;
  std::string className() const;
  bool isKindOfClass(const Class* cls) const;
  bool isMemberOfClass(const Class* cls) const;
  bool respondsToSelector(Selector selector) const;
  Ref<NSMethodSignature> methodSignatureForSelector(Selector selector) const;

  virtual bool isEqual(const NSObject* other) const;
  virtual size_t hash() const;
  // What "%@" prints: "<ClassName: 0x...>" unless a class says better.
  virtual std::string description() const;
  // Nil for objects that cannot be copied; immutable values answer themselves.
  virtual id copy() const;
  virtual id mutableCopy() const;

  // The immediate forms of performSelector:; nil unless the method answers an object.
  id performSelector(Selector selector);
  id performSelectorWithObject(Selector selector, const id& object);
  id performSelectorWithObjectWithObject(Selector selector, const id& first, const id& second);

  // Key-value coding. The default bodies box scalars in NSNumber and structures in NSValue, which
  // live a layer up: platform_foundation installs them (KeyValueCoding) when it loads.
  virtual id valueForKey(std::string_view key);
  virtual void setValueForKey(const id& value, std::string_view key);
  virtual id valueForKeyPath(std::string_view keyPath);
  virtual void setValueForKeyPath(const id& value, std::string_view keyPath);
  // Called for a key with no accessor and no instance variable: logs and answers nil.
  virtual id valueForUndefinedKey(std::string_view key);
  virtual void setValueForUndefinedKey(const id& value, std::string_view key);
  // Key-value observing (platform/foundation/KeyValueObserving.h) tells an observer here that the
  // key path it observes on `object` changed; the default logs that nobody handled it.
  virtual void observeValueForKeyPathOfObjectChangeContext(std::string_view keyPath, NSObject* object,
                                                           NSDictionary* change, void* context);

  // For Weak<T>: the object's weak control block, made on first use.
  runtime_detail::WeakControl* weakControl() const noexcept;

 private:
  friend NSObject* runtime_detail::weakControlLock(runtime_detail::WeakControl*) noexcept;
  bool retainIfAlive() const noexcept;

  mutable std::atomic<uint32_t> strongCount_{0};
  mutable std::atomic<runtime_detail::WeakControl*> weakControl_{nullptr};
};

template <class T>
class Weak {
 public:
  Weak() noexcept = default;
  Weak(std::nullptr_t) noexcept {}
  Weak(T* object) noexcept : Weak(object ? object->weakControl() : nullptr, object) {}
  Weak(const Ref<T>& object) noexcept : Weak(object.get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Weak(const Ref<U>& object) noexcept : Weak(static_cast<T*>(object.get())) {}
  Weak(const Weak& other) noexcept
      : control_(runtime_detail::weakControlRetain(other.control_)), object_(other.object_) {}
  Weak(Weak&& other) noexcept
      : control_(std::exchange(other.control_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
  ~Weak() { runtime_detail::weakControlRelease(control_); }

  Weak& operator=(Weak other) noexcept {
    std::swap(control_, other.control_);
    std::swap(object_, other.object_);
    return *this;
  }

  // A strong reference, or nil once the object has gone.
  Ref<T> lock() const noexcept {
    NSObject* alive = control_ ? runtime_detail::weakControlLock(control_) : nullptr;
    if (!alive) return nullptr;
    Ref<T> result(object_);
    alive->releaseObject();
    return result;
  }
  bool expired() const noexcept { return !lock(); }

 private:
  Weak(runtime_detail::WeakControl* control, T* object) noexcept
      : control_(runtime_detail::weakControlRetain(control)), object_(object) {}

  runtime_detail::WeakControl* control_ = nullptr;
  T* object_ = nullptr;  // valid only while control_ says the object is alive
};
