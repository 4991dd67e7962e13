#pragma once
// A class of the runtime: its name, superclass, metaclass, and the members reachable by name.
//
// Index: Method, Property, InstanceVariable (what a class lists) / Class / NSClassFromString.
// Classes are declared with BOPBOP_CLASS in their header and registered with BOPBOP_REGISTER at the
// end of their .cpp (see ClassBuilder.h). Members are added while libraries load; after that the
// tables are only read, so lookups take no lock.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "platform/runtime/Selector.h"

// One method: its selector, type codes, and a function that calls the C++ member.
struct Method {
  using AnyFunction = void (*)();
  using Implementation = void (*)(AnyFunction function, NSObject* self, void* const* arguments, void* result);

  Selector selector;
  std::string returnType;
  std::vector<std::string> argumentTypes;  // explicit arguments only, without self and _cmd
  Implementation implementation = nullptr;
  AnyFunction function = nullptr;  // the free function behind the method, when it is one

  // `arguments` holds one pointer per explicit argument to a value of its type code (an object
  // argument as NSObject*); `result` points to storage of the return type (an object result as id).
  void invoke(NSObject* self, void* const* arguments, void* result) const {
    implementation(function, self, arguments, result);
  }

  // The platform's form: return type, "@:", then each argument's type ("v@:f").
  std::string typeEncoding() const;
};

// A declared property: its attribute string and the selectors of its accessors.
struct Property {
  std::string name;
  std::string attributes;  // T<type>,R,C,&,N,G<getter>,S<setter>,V<ivar>
  std::string type;        // the part after "T"
  Selector getter;
  Selector setter;  // null for a read-only property
  bool readOnly() const noexcept { return !setter; }
};

// An instance variable reachable by name; read and written through its slot (see Method).
struct InstanceVariable {
  std::string name;
  std::string type;
  void (*read)(NSObject* self, void* result) = nullptr;
  void (*write)(NSObject* self, void* const* value) = nullptr;
};

class Class final : public NSObject {
 public:
  using Factory = id (*)();

  // A class and its metaclass; registers the class by name unless it is a metaclass.
  static Class* define(std::string name, Class* superclass, Factory factory);

  const std::string& name() const noexcept { return name_; }
  Class* superclass() const noexcept { return superclass_; }
  Class* metaclass() const noexcept { return metaclass_; }
  bool isMetaclass() const noexcept { return metaclass_ == nullptr; }
  bool isSubclassOfClass(const Class* other) const noexcept;
  // Scripts from downloaded content reach only classes marked scriptable, and their subclasses.
  void markScriptable() noexcept { scriptable_ = true; }
  bool isScriptable() const noexcept;

  // Lookups walk the superclass chain.
  const Method* instanceMethod(Selector selector) const;
  const Method* classMethod(Selector selector) const;
  bool instancesRespondToSelector(Selector selector) const { return instanceMethod(selector) != nullptr; }
  const Property* property(std::string_view name) const;
  const InstanceVariable* instanceVariable(std::string_view name) const;

  // Members declared by this class alone, in registration order.
  const std::vector<const Property*>& properties() const noexcept { return propertyOrder_; }

  // alloc + init; nil for a class without a default constructor.
  id createInstance() const;

  void addMethod(Method method);
  void addProperty(Property property);
  void addInstanceVariable(InstanceVariable variable);

  Class* objectClass() const override;
  std::string description() const override { return name_; }

 private:
  Class(std::string name, Class* superclass, Class* metaclass, Factory factory);

  // Lets a string_view find a std::string key without making one.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
  };
  template <class Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  std::string name_;
  Class* superclass_;
  Class* metaclass_;  // null for a metaclass itself
  Factory factory_;
  bool scriptable_ = false;
  std::unordered_map<Selector, Method> methods_;
  TextMap<std::unique_ptr<Property>> properties_;
  std::vector<const Property*> propertyOrder_;
  TextMap<InstanceVariable> instanceVariables_;
};

// The class registered under that name, or null.
Class* NSClassFromString(std::string_view name);
