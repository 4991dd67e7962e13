#pragma once
// Registration of a class's members, derived from their C++ signatures.
//
//   // BBHThing.h                                 // BBHThing.cpp, at the end
//   class BBHThing : public NSObject {             BOPBOP_REGISTER(BBHThing) {
//     BOPBOP_CLASS(BBHThing, NSObject)               cls.property<&BBHThing::alpha, &BBHThing::setAlpha>("alpha");
//    public: cls.method<&BBHThing::tapWasHitWithMargin>("tapWasHit:withMargin:");
//     float alpha() const;                           cls.classMethod<&BBHThing::thingNamed>("thingNamed:");
//     ...                                            cls.instanceVariable<&BBHThing::name_>("name");
//   };                                             }
//
// Type codes come from TypeCode<T>; a selector whose colon count differs from the member's
// argument count stops the program at load time. Members may also be free functions or lambdas
// given as a second argument, cls.method("hasPrefix:", [](NSString* self, Ref<NSString> p) {...}),
// whose first parameter is the receiver: adapters, and how one library adds methods to a class
// of a lower one.

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/runtime/Class.h"
#include "platform/runtime/TypeCode.h"

enum class PropertyStorage { Default, Retain, Copy, Assign, Weak };

struct PropertyAttributes {
  PropertyStorage storage = PropertyStorage::Default;  // objects with a setter default to Retain
  bool atomic = false;
  const char* getter = nullptr;  // custom getter selector ("isHidden")
  const char* setter = nullptr;  // custom setter selector ("setIsHidden:")
  const char* ivar = nullptr;    // backing instance variable ("_hidden")
};

namespace runtime_detail {

// What a registered function looks like: receiver type (void for a plain function), result, arguments.
template <class F>
struct Signature;
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
  using Receiver = C;
  using Return = R;
  using Arguments = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Receiver = void;
  using Return = R;
  using Arguments = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <class R, class Call>
void deliver(void* result, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
  } else {
    TypeCode<Bare<R>>::store(result, call());
  }
}

// The C++ type of the receiver: the member's class, the first parameter of a free function that
// takes one, or NSObject for a class method made of a plain function.
template <class S, bool Member, bool FreeWithSelf>
struct ReceiverOf {
  using type = NSObject;
};
template <class S>
struct ReceiverOf<S, true, true> {
  using type = typename S::Receiver;
};
template <class S>
struct ReceiverOf<S, false, true> {
  using type = std::remove_cv_t<std::remove_pointer_t<Bare<std::tuple_element_t<0, typename S::Arguments>>>>;
};

// Calls f with the receiver (unless f is a plain class function) and the explicit arguments read
// from their slots; arguments of a free function that takes the receiver start at Skip = 1.
template <bool WithSelf, class Self, class R, class Args, size_t Skip, class F, size_t... I>
void callThrough(F f, NSObject* self, void* const* arguments, void* result, std::index_sequence<I...>) {
  if constexpr (std::is_member_function_pointer_v<F>) {
    auto* receiver = static_cast<Self*>(self);
    deliver<R>(result, [&]() -> decltype(auto) {
      return (receiver->*f)(TypeCode<Bare<std::tuple_element_t<I, Args>>>::fromSlot(arguments[I])...);
    });
  } else if constexpr (WithSelf) {
    auto* receiver = static_cast<Self*>(self);
    deliver<R>(result, [&]() -> decltype(auto) {
      return f(receiver, TypeCode<Bare<std::tuple_element_t<I + Skip, Args>>>::fromSlot(arguments[I])...);
    });
  } else {
    (void)self;
    deliver<R>(result, [&]() -> decltype(auto) {
      return f(TypeCode<Bare<std::tuple_element_t<I, Args>>>::fromSlot(arguments[I])...);
    });
  }
}

template <class Tuple, size_t Skip, size_t... I>
std::vector<std::string> argumentEncodings(std::index_sequence<I...>) {
  return {TypeCode<Bare<std::tuple_element_t<I + Skip, Tuple>>>::encoding()...};
}

[[noreturn]] void badSelector(const char* selector, size_t arguments);

// What a member of type F looks like to the runtime; `WithSelf` is false for class methods,
// which ignore their receiver.
template <class F, bool WithSelf>
struct MethodShape {
  using S = Signature<F>;
  using Args = typename S::Arguments;
  static constexpr bool kMember = std::is_member_function_pointer_v<F>;
  static constexpr size_t kSkip = (WithSelf && !kMember) ? 1 : 0;
  static constexpr size_t kExplicit = std::tuple_size_v<Args> - kSkip;
  using Self = typename ReceiverOf<S, kMember, WithSelf>::type;

  static Method describe(const char* selector) {
    Method method;
    method.selector = Selector(selector);
    if (method.selector.argumentCount() != kExplicit) badSelector(selector, kExplicit);
    method.returnType = TypeCode<Bare<typename S::Return>>::encoding();
    method.argumentTypes = argumentEncodings<Args, kSkip>(std::make_index_sequence<kExplicit>());
    return method;
  }
  static void call(F f, NSObject* self, void* const* arguments, void* result) {
    callThrough<WithSelf, Self, typename S::Return, Args, kSkip>(f, self, arguments, result,
                                                                 std::make_index_sequence<kExplicit>());
  }
};

// A member known at compile time: the call is made directly.
template <auto F, bool WithSelf>
Method makeMethod(const char* selector) {
  using Shape = MethodShape<decltype(F), WithSelf>;
  Method method = Shape::describe(selector);
  method.implementation = [](Method::AnyFunction, NSObject* self, void* const* arguments, void* result) {
    Shape::call(F, self, arguments, result);
  };
  return method;
}

// A free function (or a `+` lambda) given at run time.
template <bool WithSelf, class F>
Method makeMethod(const char* selector, F function) {
  using Shape = MethodShape<F, WithSelf>;
  Method method = Shape::describe(selector);
  method.function = reinterpret_cast<Method::AnyFunction>(function);
  method.implementation = [](Method::AnyFunction stored, NSObject* self, void* const* arguments, void* result) {
    Shape::call(reinterpret_cast<F>(stored), self, arguments, result);
  };
  return method;
}

std::string setterName(const std::string& property);
std::string propertyAttributeString(const std::string& type, bool readOnly, bool isObject,
                                    const PropertyAttributes& attributes, const std::string& setter);

}  // namespace runtime_detail

template <class T>
class ClassBuilder {
 public:
  static Class* define() {
    Class* superclass = nullptr;
    if constexpr (!std::is_void_v<typename T::Superclass>) superclass = T::Superclass::staticClass();
    Class::Factory factory = nullptr;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      factory = []() -> id { return makeRef<T>(); };
    }
    ClassBuilder builder(Class::define(T::kClassName, superclass, factory));
    T::registerMembers(builder);
    return builder.class_;
  }

  // Adds members to a class defined elsewhere, as a category does:
  //   ClassBuilder<NSObject>::category().method("description", [](NSObject* self) { ... });
  static ClassBuilder category() { return ClassBuilder(T::staticClass()); }

  // Lets scripts from downloaded content reach the class (see Class::isScriptable).
  ClassBuilder& scriptable() {
    class_->markScriptable();
    return *this;
  }

  template <auto F>
  ClassBuilder& method(const char* selector) {
    class_->addMethod(runtime_detail::makeMethod<F, true>(selector));
    return *this;
  }

  template <auto F>
  ClassBuilder& classMethod(const char* selector) {
    class_->metaclass()->addMethod(runtime_detail::makeMethod<F, false>(selector));
    return *this;
  }

  // Free functions: an instance method's first parameter is the receiver.
  template <class F>
  ClassBuilder& method(const char* selector, F function) {
    class_->addMethod(runtime_detail::makeMethod<true>(selector, +function));
    return *this;
  }
  template <class F>
  ClassBuilder& classMethod(const char* selector, F function) {
    class_->metaclass()->addMethod(runtime_detail::makeMethod<false>(selector, +function));
    return *this;
  }

  // A read-only property has no Setter; its accessors are registered as methods too.
  template <auto Getter, auto Setter = nullptr>
  ClassBuilder& property(const char* name, PropertyAttributes attributes = {}) {
    using Value = runtime_detail::Bare<typename runtime_detail::Signature<decltype(Getter)>::Return>;
    Property property;
    property.name = name;
    property.type = TypeCode<Value>::propertyEncoding();
    std::string getter = attributes.getter ? attributes.getter : name;
    property.getter = Selector(getter);
    method<Getter>(getter.c_str());
    std::string setter;
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
      using Set = typename runtime_detail::Signature<decltype(Setter)>::Arguments;
      static_assert(std::is_same_v<runtime_detail::Bare<std::tuple_element_t<std::tuple_size_v<Set> - 1, Set>>, Value>,
                    "a property's setter takes what its getter answers");
      setter = attributes.setter ? attributes.setter : runtime_detail::setterName(name);
      property.setter = Selector(setter);
      method<Setter>(setter.c_str());
    }
    bool isObject = property.type[0] == '@';
    property.attributes = runtime_detail::propertyAttributeString(property.type, setter.empty(), isObject, attributes,
                                                                  attributes.setter ? setter : std::string());
    class_->addProperty(std::move(property));
    return *this;
  }

  template <auto Field>
  ClassBuilder& instanceVariable(const char* name) {
    using Value = runtime_detail::Bare<decltype(std::declval<T&>().*Field)>;
    InstanceVariable variable;
    variable.name = name;
    variable.type = TypeCode<Value>::propertyEncoding();
    variable.read = [](NSObject* self, void* result) { TypeCode<Value>::store(result, static_cast<T*>(self)->*Field); };
    variable.write = [](NSObject* self, void* const* value) {
      static_cast<T*>(self)->*Field = TypeCode<Value>::fromSlot(value[0]);
    };
    class_->addInstanceVariable(std::move(variable));
    return *this;
  }

 private:
  explicit ClassBuilder(Class* cls) : class_(cls) {}
  Class* class_;
};

// Defines Name::staticClass(), registers the class when its library loads, and opens the body of
// Name::registerMembers(ClassBuilder<Name>& cls), which lists the members.
#define BOPBOP_REGISTER(Name)                                             \
  Class* Name::staticClass() {                                            \
    static Class* const defined = ClassBuilder<Name>::define();           \
    return defined;                                                       \
  }                                                                       \
  namespace {                                                             \
  [[maybe_unused]] Class* const bopbopLoaded##Name = Name::staticClass(); \
  }                                                                       \
  void Name::registerMembers([[maybe_unused]] ClassBuilder<Name>& cls)
