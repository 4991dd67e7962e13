/*
 * Creates each class together with its metaclass, keeps both in a process-wide registry and finds
 * members by climbing the superclass links. A superclass must be defined before its subclasses,
 * because their metaclasses are linked to its metaclass. The mutex guards the registry but not the
 * member tables, so members must be in place before other threads look them up.
 */
#include "platform/runtime/Class.h"

#include <mutex>

#include "platform/runtime/RuntimeHooks.h"

namespace {

struct Registry {
  std::mutex mutex;
  // The keys are views of each class's own name_, valid because the list below never releases a
  // class.
  std::unordered_map<std::string_view, Class*> byName;
  std::vector<Ref<Class>> all;  // keeps every class (and metaclass) alive for good
};

Registry& registry() {
  static auto* shared = new Registry;  // never destroyed: classes outlive static teardown
  return *shared;
}

}  // namespace

std::string Method::typeEncoding() const {
  std::string encoding = returnType + "@:";
  for (const std::string& argument : argumentTypes) encoding += argument;
  return encoding;
}

Class::Class(std::string name, Class* superclass, Class* metaclass, Factory factory)
    : name_(std::move(name)), superclass_(superclass), metaclass_(metaclass), factory_(factory) {}

Class* Class::define(std::string name, Class* superclass, Factory factory) {
  // The root metaclass inherits from the root class, so class objects answer NSObject's methods.
  Class* metaSuper = superclass ? superclass->metaclass_ : nullptr;
  auto* meta = new Class(name, metaSuper, nullptr, nullptr);
  auto* cls = new Class(name, superclass, meta, factory);
  // The root's metaclass can be linked only now, since the root class did not exist when it was
  // made.
  if (!metaSuper) meta->superclass_ = cls;
  Registry& shared = registry();
  bool named;
  {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.all.emplace_back(meta);
    shared.all.emplace_back(cls);
    named = shared.byName.emplace(cls->name_, cls).second;
  }
  // Logged after the lock is released, so a logger that looked up a class would not block on a
  // mutex its own thread holds. The second class still works through the returned pointer.
  if (!named) runtime_detail::runtimeLog("Class " + cls->name_ + " is defined twice; the first one keeps the name");
  return cls;
}

// A class counts as a subclass of itself; a null argument gives false.
bool Class::isSubclassOfClass(const Class* other) const noexcept {
  for (const Class* cls = this; cls; cls = cls->superclass_) {
    if (cls == other) return true;
  }
  return false;
}

bool Class::isScriptable() const noexcept {
  for (const Class* cls = this; cls; cls = cls->superclass_) {
    if (cls->scriptable_) return true;
  }
  return false;
}

// The nearest definition wins, so a subclass overrides its superclass. The pointer may be kept:
// unordered_map does not move its elements when others are added.
const Method* Class::instanceMethod(Selector selector) const {
  for (const Class* cls = this; cls; cls = cls->superclass_) {
    auto found = cls->methods_.find(selector);
    if (found != cls->methods_.end()) return &found->second;
  }
  return nullptr;
}

const Method* Class::classMethod(Selector selector) const {
  // A metaclass holds class methods itself, so it searches its own chain.
  return metaclass_ ? metaclass_->instanceMethod(selector) : instanceMethod(selector);
}

const Property* Class::property(std::string_view name) const {
  for (const Class* cls = this; cls; cls = cls->superclass_) {
    auto found = cls->properties_.find(name);
    if (found != cls->properties_.end()) return found->second.get();
  }
  return nullptr;
}

const InstanceVariable* Class::instanceVariable(std::string_view name) const {
  for (const Class* cls = this; cls; cls = cls->superclass_) {
    auto found = cls->instanceVariables_.find(name);
    if (found != cls->instanceVariables_.end()) return &found->second;
  }
  return nullptr;
}

id Class::createInstance() const { return factory_ ? factory_() : nullptr; }

void Class::addMethod(Method method) {
  // Copied first, because the call below moves the method that holds the key.
  Selector selector = method.selector;
  methods_.insert_or_assign(selector, std::move(method));
}

void Class::addProperty(Property property) {
  std::string name = property.name;
  auto stored = std::make_unique<Property>(std::move(property));
  auto [slot, fresh] = properties_.try_emplace(name, nullptr);
  // When a name is registered again, the old pointer must leave the order list before the last
  // assignment frees its property. The replacement goes to the end of the list.
  if (!fresh) std::erase(propertyOrder_, slot->second.get());
  propertyOrder_.push_back(stored.get());
  slot->second = std::move(stored);
}

void Class::addInstanceVariable(InstanceVariable variable) {
  std::string name = variable.name;
  instanceVariables_.insert_or_assign(name, std::move(variable));
}

// A class answers its metaclass, a metaclass the root metaclass. For B under root A, B's metaclass
// climbs to A's metaclass and stops, because the next link is A, an ordinary class.
Class* Class::objectClass() const {
  if (metaclass_) return metaclass_;
  const Class* root = this;
  while (root->superclass_ && root->superclass_->isMetaclass()) root = root->superclass_;
  return const_cast<Class*>(root);
}

Class* NSClassFromString(std::string_view name) {
  Registry& shared = registry();
  std::lock_guard<std::mutex> guard(shared.mutex);
  auto found = shared.byName.find(name);
  return found == shared.byName.end() ? nullptr : found->second;
}
