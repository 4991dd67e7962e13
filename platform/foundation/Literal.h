#pragma once
// A value written in C++ where an object is wanted, so collections are built concisely:
//   NSArray::arrayWithObjects({"a", 1, 2.5, true, someObject})
//   NSDictionary::dictionaryWithEntries({{"name", "x"}, {"count", 3}})
// Text becomes NSString, numbers NSNumber (keeping their type), objects stay as they are.

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/NSObject.h"

class Literal {
 public:
  Literal(const char* text);
  Literal(std::string_view text);
  Literal(const std::string& text) : Literal(std::string_view(text)) {}
  Literal(bool value);
  Literal(int value);
  Literal(unsigned value);
  Literal(long value);
  Literal(unsigned long value);
  Literal(long long value);
  Literal(unsigned long long value);
  Literal(float value);
  Literal(double value);
  template <class T>
  Literal(const Ref<T>& object) : object_(object) {}
  template <class T, std::enable_if_t<std::is_base_of_v<NSObject, T>, int> = 0>
  Literal(T* object) : object_(object) {}

  const id& object() const noexcept { return object_; }
  static std::vector<id> objects(std::initializer_list<Literal> literals);

 private:
  id object_;
};
