#pragma once
// An interned method name such as "tapWasHit:withMargin:". Equal names give the same selector, so
// comparing and hashing selectors is comparing pointers; naming one takes a lock and a hash lookup,
// so hot call sites keep theirs in a static.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class Selector {
 public:
  Selector() noexcept = default;
  explicit Selector(std::string_view name);  // interns the name
  Selector(const char* name) : Selector(std::string_view(name)) {}

  const std::string& name() const noexcept;  // empty for the null selector
  // How many arguments the name takes: one per colon.
  size_t argumentCount() const noexcept;
  explicit operator bool() const noexcept { return name_ != nullptr; }

  friend bool operator==(Selector a, Selector b) noexcept { return a.name_ == b.name_; }
  const void* identity() const noexcept { return name_; }

 private:
  const std::string* name_ = nullptr;
};

template <>
struct std::hash<Selector> {
  size_t operator()(Selector selector) const noexcept { return std::hash<const void*>()(selector.identity()); }
};
