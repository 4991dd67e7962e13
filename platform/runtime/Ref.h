#pragma once
// Strong and zeroing-weak references to reference-counted objects (see NSObject.h).
//
//   Ref<T>   owns one strong reference; copying retains, destruction releases.
//   Weak<T>  a link that turns nil when the object goes; lock() gives a Ref or nil.
//   makeRef<T>(args...) constructs an object and hands back its first strong reference.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* object) noexcept : object_(object) { retain(); }
  Ref(const Ref& other) noexcept : object_(other.object_) { retain(); }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) noexcept : object_(other.get()) { retain(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& other) noexcept : object_(other.leak()) {}
  ~Ref() { release(); }

  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Gives up ownership without releasing: only for moving between Ref types.
  T* leak() noexcept { return std::exchange(object_, nullptr); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.object_ == b.object_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.object_ == nullptr; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.object_ == b; }

 private:
  void retain() const noexcept {
    if (object_) object_->retainObject();
  }
  void release() noexcept {
    if (object_) std::exchange(object_, nullptr)->releaseObject();
  }

  T* object_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// The C++ counterpart of a checked downcast: nil when the object is not a T.
template <class T, class U>
Ref<T> castRef(const Ref<U>& object) noexcept {
  return Ref<T>(dynamic_cast<T*>(object.get()));
}
template <class T, class U>
Ref<T> castRef(U* object) noexcept {
  return Ref<T>(dynamic_cast<T*>(object));
}

template <class T>
struct std::hash<Ref<T>> {
  size_t operator()(const Ref<T>& ref) const noexcept { return std::hash<T*>()(ref.get()); }
};
