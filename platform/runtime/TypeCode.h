#pragma once
// Type codes derived from C++ types, and how a value of each type sits in an argument slot.
//
// Index: scalar codes / objects and classes / pointers, selectors, C strings / arrays / structures
// (BOPBOP_STRUCT) / the encoding parser (sizes and alignment of encoded types).
//
// TypeCode<T> gives:
//   encoding()          the code in method signatures ("i", "@", "{vec3_s=fff}")
//   propertyEncoding()  the code in property attributes (objects name their class: @"NSString")
//   Slot                what an argument pointer points to (an object as NSObject*)
//   fromSlot(void*)     the C++ argument read from a slot
//   store(void*, T)     a result written to result storage (an object result into an id)
//   toSlot(T)           the slot value for a C++ argument
//   fromResult(void*)   the C++ value read back from result storage

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/NSObject.h"
#include "platform/runtime/Selector.h"

template <class T, class Enable = void>
struct TypeCode;  // no code: the type cannot cross a dynamic boundary

namespace runtime_detail {
// Parameters are described by their plain types: `const Ref<NSString>&` is a Ref<NSString>.
template <class T>
using Bare = std::remove_cvref_t<T>;
}  // namespace runtime_detail

// Values kept as they are in their slot.
template <class T, char Code>
struct PlainTypeCode {
  using Slot = T;
  static constexpr char kCode = Code;
  static std::string encoding() { return std::string(1, Code); }
  static std::string propertyEncoding() { return encoding(); }
  // Copies, not casts: a caller may hand over storage declared as another type of the same code.
  static T fromSlot(void* slot) {
    T value;
    std::memcpy(&value, slot, sizeof(T));
    return value;
  }
  static void store(void* result, T value) { std::memcpy(result, &value, sizeof(T)); }
  static Slot toSlot(T value) { return value; }
  static T fromResult(void* result) { return fromSlot(result); }
};

template <> struct TypeCode<bool> : PlainTypeCode<bool, 'B'> {};
template <> struct TypeCode<char> : PlainTypeCode<char, 'c'> {};
template <> struct TypeCode<signed char> : PlainTypeCode<signed char, 'c'> {};
template <> struct TypeCode<unsigned char> : PlainTypeCode<unsigned char, 'C'> {};
template <> struct TypeCode<short> : PlainTypeCode<short, 's'> {};
template <> struct TypeCode<unsigned short> : PlainTypeCode<unsigned short, 'S'> {};
template <> struct TypeCode<int> : PlainTypeCode<int, 'i'> {};
template <> struct TypeCode<unsigned int> : PlainTypeCode<unsigned int, 'I'> {};
// "l" and "L" are 32-bit on the platform; C++ long is 64-bit here, so it is "q".
template <> struct TypeCode<long> : PlainTypeCode<long, 'q'> {};
template <> struct TypeCode<unsigned long> : PlainTypeCode<unsigned long, 'Q'> {};
template <> struct TypeCode<long long> : PlainTypeCode<long long, 'q'> {};
template <> struct TypeCode<unsigned long long> : PlainTypeCode<unsigned long long, 'Q'> {};
template <> struct TypeCode<float> : PlainTypeCode<float, 'f'> {};
template <> struct TypeCode<double> : PlainTypeCode<double, 'd'> {};
template <> struct TypeCode<const char*> : PlainTypeCode<const char*, '*'> {};
template <> struct TypeCode<Selector> : PlainTypeCode<Selector, ':'> {};

template <class T>
struct TypeCode<T, std::enable_if_t<std::is_enum_v<T>>>
    : PlainTypeCode<T, TypeCode<std::underlying_type_t<T>>::kCode> {};

template <>
struct TypeCode<void> {
  static std::string encoding() { return "v"; }
};

// ---- objects and classes --------------------------------------------------------------------

namespace runtime_detail {
template <class T>
T* objectCast(NSObject* object) {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, NSObject>) {
    return object;
  } else {
    // A dynamic caller may hand over an object of another class; the C++ side then sees nil.
    return dynamic_cast<T*>(object);
  }
}
template <class T>
T* objectFromSlot(void* slot) {
  return objectCast<T>(*static_cast<NSObject**>(slot));
}
// An object result lives in an id.
inline NSObject* resultObject(void* result) { return static_cast<id*>(result)->get(); }
template <class T>
std::string objectPropertyEncoding() {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, NSObject>) {
    return "@";  // id
  } else {
    return std::string("@\"") + T::kClassName + "\"";
  }
}
}  // namespace runtime_detail

template <class T>
struct TypeCode<Ref<T>> {
  using Slot = NSObject*;
  static std::string encoding() { return "@"; }
  static std::string propertyEncoding() { return runtime_detail::objectPropertyEncoding<T>(); }
  static Ref<T> fromSlot(void* slot) { return Ref<T>(runtime_detail::objectFromSlot<T>(slot)); }
  static void store(void* result, Ref<T> value) { *static_cast<id*>(result) = std::move(value); }
  static Slot toSlot(const Ref<T>& value) { return const_cast<std::remove_cv_t<T>*>(value.get()); }
  static Ref<T> fromResult(void* result) {
    return Ref<T>(runtime_detail::objectCast<T>(runtime_detail::resultObject(result)));
  }
};

// A zeroing weak link (a delegate field) reads as the object or nil.
template <class T>
struct TypeCode<Weak<T>> {
  using Slot = NSObject*;
  static std::string encoding() { return "@"; }
  static std::string propertyEncoding() { return runtime_detail::objectPropertyEncoding<T>(); }
  static Weak<T> fromSlot(void* slot) { return Weak<T>(runtime_detail::objectFromSlot<T>(slot)); }
  static void store(void* result, const Weak<T>& value) { *static_cast<id*>(result) = value.lock(); }
};

class Class;
namespace runtime_detail {
Class* classFromSlot(void* slot);
Class* classCast(NSObject* object);
void storeClass(void* result, Class* value);
NSObject* classAsObject(Class* value);
}  // namespace runtime_detail

template <class T>
struct TypeCode<T*, std::enable_if_t<std::is_same_v<std::remove_cv_t<T>, Class>>> {
  using Slot = NSObject*;
  static std::string encoding() { return "#"; }
  static std::string propertyEncoding() { return encoding(); }
  static T* fromSlot(void* slot) { return runtime_detail::classFromSlot(slot); }
  static void store(void* result, T* value) { runtime_detail::storeClass(result, const_cast<Class*>(value)); }
  static Slot toSlot(T* value) { return runtime_detail::classAsObject(const_cast<Class*>(value)); }
  static T* fromResult(void* result) { return runtime_detail::classCast(runtime_detail::resultObject(result)); }
};

// A raw object pointer (a sender, a delegate link) is an object argument like a Ref.
template <class T>
struct TypeCode<T*, std::enable_if_t<std::is_base_of_v<NSObject, T> && !std::is_same_v<std::remove_cv_t<T>, Class>>> {
  using Slot = NSObject*;
  static std::string encoding() { return "@"; }
  static std::string propertyEncoding() { return runtime_detail::objectPropertyEncoding<T>(); }
  static T* fromSlot(void* slot) { return runtime_detail::objectFromSlot<T>(slot); }
  static void store(void* result, T* value) { *static_cast<id*>(result) = id(const_cast<std::remove_cv_t<T>*>(value)); }
  static Slot toSlot(T* value) { return const_cast<std::remove_cv_t<T>*>(value); }
  static T* fromResult(void* result) { return runtime_detail::objectCast<T>(runtime_detail::resultObject(result)); }
};

// ---- other pointers, arrays ---------------------------------------------------------------

template <class T>
struct TypeCode<T*, std::enable_if_t<!std::is_base_of_v<NSObject, T> && !std::is_same_v<std::remove_cv_t<T>, char>>> {
  using Slot = T*;
  static std::string encoding() {
    if constexpr (std::is_void_v<std::remove_cv_t<T>>) {
      return "^v";
    } else {
      return "^" + TypeCode<std::remove_cv_t<T>>::encoding();
    }
  }
  static std::string propertyEncoding() { return encoding(); }
  static T* fromSlot(void* slot) { return *static_cast<T**>(slot); }
  static void store(void* result, T* value) { *static_cast<T**>(result) = value; }
  static Slot toSlot(T* value) { return value; }
  static T* fromResult(void* result) { return fromSlot(result); }
};

// Arrays appear only as structure fields.
template <class T, size_t N>
struct TypeCode<T[N]> {
  static std::string encoding() { return "[" + std::to_string(N) + TypeCode<T>::encoding() + "]"; }
};

// ---- structures ----------------------------------------------------------------------------

namespace runtime_detail {
// The size a structure of these fields has under the C layout rules.
template <class... Fields>
constexpr size_t packedStructSize() {
  size_t offset = 0;
  size_t alignment = 1;
  ((offset = (offset + alignof(Fields) - 1) / alignof(Fields) * alignof(Fields) + sizeof(Fields),
    alignment = alignment > alignof(Fields) ? alignment : alignof(Fields)),
   ...);
  return (offset + alignment - 1) / alignment * alignment;
}
}  // namespace runtime_detail

template <class T>
struct StructTypeCode {
  using Slot = T;
  static T fromSlot(void* slot) { return *static_cast<T*>(slot); }
  static void store(void* result, const T& value) { *static_cast<T*>(result) = value; }
  static Slot toSlot(const T& value) { return value; }
  static T fromResult(void* result) { return fromSlot(result); }
};

// Makes a structure a type code, named after the type, from the types of its fields in order:
//   BOPBOP_STRUCT(vec3_s, float, float, float)   // {vec3_s=fff}
// Write it beside the structure's definition, at global scope.
#define BOPBOP_STRUCT(Type, ...)                                                                 \
  static_assert(std::is_trivially_copyable_v<Type>, #Type " must be plain bytes");              \
  static_assert(runtime_detail::packedStructSize<__VA_ARGS__>() == sizeof(Type),                 \
                #Type " has fields other than the ones listed");                                \
  template <>                                                                                    \
  struct TypeCode<Type> : StructTypeCode<Type> {                                                 \
    static std::string encoding() { return runtime_detail::structEncoding<__VA_ARGS__>(#Type); } \
    static std::string propertyEncoding() { return encoding(); }                                 \
  }

namespace runtime_detail {
template <class... Fields>
std::string structEncoding(const char* name) {
  return std::string("{") + name + "=" + (TypeCode<Fields>::encoding() + ...) + "}";
}
}  // namespace runtime_detail

// ---- the encoding parser ------------------------------------------------------------------

namespace TypeEncoding {
// The length of the first encoded type in `encoding` (qualifiers and "@\"Name\"" included).
size_t skip(std::string_view encoding);
// Size and alignment in bytes of a value of the first encoded type; 0 for "v" or an unknown code.
size_t sizeOf(std::string_view encoding);
size_t alignmentOf(std::string_view encoding);
// The first encoded type without its qualifiers ("r", "n", "o" ...).
std::string_view withoutQualifiers(std::string_view encoding);
}  // namespace TypeEncoding
