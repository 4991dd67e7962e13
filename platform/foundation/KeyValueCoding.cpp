/*
 * Reads and writes an object's value by a textual key, going from the class's runtime metadata to
 * a method call or a direct access to an instance variable. A read takes a getter, or failing that
 * a variable, and boxes what it yields into an object. A write looks for a setter and then a
 * variable, unboxes the value into a temporary buffer of the target's type and passes on a pointer
 * to that buffer. A key with no target goes to the object's own undefined-key methods. A static
 * initializer at the end hands both entry points to the runtime.
 */
#include "platform/foundation/KeyValueCoding.h"

#include <cctype>
#include <memory>
#include <string>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/ValueBoxing.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/RuntimeHooks.h"
#include "platform/runtime/TypeCode.h"

namespace KeyValueCoding {
namespace {

std::string capitalized(std::string_view key) {
  std::string text(key);
  // toupper is undefined for negative arguments, which a plain char above 127 can be, hence the
  // cast.
  if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

bool isObjectType(std::string_view type) {
  type = TypeEncoding::withoutQualifiers(type);
  return !type.empty() && (type[0] == '@' || type[0] == '#');
}

// Zeroed, aligned storage for one value of an encoded type.
class ValueBuffer {
 public:
  // The division rounds down, so one more element covers the remainder: with a 16-byte
  // max_align_t, a 12-byte structure gives 0 + 1 elements and a 16-byte one gives 2. Even a size
  // of zero leaves a valid pointer.
  explicit ValueBuffer(std::string_view type)
      : storage_(std::make_unique<std::max_align_t[]>(TypeEncoding::sizeOf(type) / sizeof(std::max_align_t) + 1)) {}
  void* get() const { return storage_.get(); }

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
};

// A declared property whose getter has no method in the class does not end the search; the
// conventional names are tried next.
const Method* getterOf(Class* cls, std::string_view key) {
  if (const Property* property = cls->property(key)) {
    if (const Method* method = cls->instanceMethod(property->getter)) return method;
  }
  std::string name = capitalized(key);
  for (const std::string& selector : {"get" + name, std::string(key), "is" + name, "_" + std::string(key)}) {
    const Method* method = cls->instanceMethod(Selector(selector));
    // A method that takes arguments or returns void merely shares the name, so the loop goes on to
    // the next candidate.
    if (method && method->argumentTypes.empty() && method->returnType != "v") return method;
  }
  return nullptr;
}

const Method* setterOf(Class* cls, std::string_view key) {
  if (const Property* property = cls->property(key)) {
    // Read-only ends the setter search at once, even if the class has a matching setName: method.
    // The caller then still tries the instance variables.
    if (property->readOnly()) return nullptr;
    if (const Method* method = cls->instanceMethod(property->setter)) return method;
  }
  std::string name = capitalized(key);
  for (const std::string& selector : {"set" + name + ":", "_set" + name + ":"}) {
    const Method* method = cls->instanceMethod(Selector(selector));
    if (method && method->argumentTypes.size() == 1) return method;
  }
  return nullptr;
}

const InstanceVariable* variableOf(Class* cls, std::string_view key) {
  std::string name = capitalized(key);
  for (const std::string& variable : {"_" + std::string(key), "_is" + name, std::string(key), "is" + name}) {
    if (const InstanceVariable* found = cls->instanceVariable(variable)) return found;
  }
  return nullptr;
}

// An object result lands straight in an id and needs no boxing. Any other type is filled into raw
// storage first and then boxed according to its encoding.
id read(std::string_view type, auto&& fill) {
  if (isObjectType(type)) {
    id result;
    fill(&result);
    return result;
  }
  ValueBuffer buffer(type);
  fill(buffer.get());
  return boxValue(type, buffer.get());
}

// Unboxes `value` for `type` and hands the slot to `write`; nil or a misfit is logged and dropped.
void write(NSObject* object, const id& value, std::string_view key, std::string_view type, auto&& store) {
  ValueBuffer buffer(type);
  if (!unboxValue(value, type, buffer.get())) {
    if (!value) {
      NSLog("[<%@> setNilValueForKey]: could not set nil as the value for the key %s.", object->className(), key);
    } else {
      NSLog("[<%@> setValue:forKey:]: a %@ cannot be the value of the key %s (type %s).", object->className(),
            value->className(), key, type);
    }
    return;
  }
  if (isObjectType(type) && value) {
    // An object of another class than the declared one would reach the C++ setter as nil.
    std::string_view bare = TypeEncoding::withoutQualifiers(type);
    // The class name sits between @" and a closing quote: @"NSString" has 11 characters, so 8 are
    // taken from position 2. A bare @ names no class and passes unchecked.
    if (bare.size() > 3 && bare[1] == '"') {
      Class* declared = NSClassFromString(bare.substr(2, bare.size() - 3));
      // A class name the runtime does not know cannot be checked, so the value goes through.
      if (declared && !value->isKindOfClass(declared)) {
        NSLog("[<%@> setValue:forKey:]: the key %s wants a %@, not a %@.", object->className(), key, declared->name(),
              value->className());
        return;
      }
    }
  }
  // Invocation takes an array with one pointer per argument, and a setter has exactly one.
  void* slot[] = {buffer.get()};
  store(slot);
}

}  // namespace

id valueForKey(NSObject* object, std::string_view key) {
  Class* cls = object->objectClass();
  if (const Method* getter = getterOf(cls, key)) {
    return read(getter->returnType, [&](void* result) { getter->invoke(object, nullptr, result); });
  }
  if (const InstanceVariable* variable = variableOf(cls, key)) {
    return read(variable->type, [&](void* result) { variable->read(object, result); });
  }
  return object->valueForUndefinedKey(key);
}

void setValueForKey(NSObject* object, const id& value, std::string_view key) {
  Class* cls = object->objectClass();
  if (const Method* setter = setterOf(cls, key)) {
    // The declared property type names the class; the method's own code is a bare "@".
    const Property* property = cls->property(key);
    std::string type = property && isObjectType(property->type) ? property->type : setter->argumentTypes[0];
    write(object, value, key, type, [&](void* const* slot) {
      // Some setters return a value; going through read gives that result storage of the right
      // size.
      read(setter->returnType, [&](void* result) { setter->invoke(object, slot, result); });  // result dropped
    });
    return;
  }
  if (const InstanceVariable* variable = variableOf(cls, key)) {
    write(object, value, key, variable->type, [&](void* const* slot) { variable->write(object, slot); });
    return;
  }
  object->setValueForUndefinedKey(value, key);
}

namespace {
// The comma expression installs the two functions as a side effect of initializing this constant.
[[maybe_unused]] const bool installed =
    (runtime_detail::installKeyValueCoding({&KeyValueCoding::valueForKey, &KeyValueCoding::setValueForKey}), true);
}  // namespace

}  // namespace KeyValueCoding
