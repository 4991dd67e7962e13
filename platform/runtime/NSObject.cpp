/*
 * Implements the lifetime of objects and the default answers to reflection, message sending and
 * key-value coding. The strong count lives in the object, while weak links share a separately
 * allocated control block that can outlive it; the block's mutex orders the last release against
 * attempts to lock a weak link. Messages by selector look up a Method in the object's class and
 * invoke it through arrays of argument addresses. Key-value calls go to the installed hooks, or to
 * the undefined-key methods when there are none.
 */
#include "platform/runtime/NSObject.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/NSMethodSignature.h"
#include "platform/runtime/RuntimeHooks.h"
#include "platform/runtime/TypeCode.h"

namespace runtime_detail {

struct WeakControl {
  std::mutex mutex;
  NSObject* object = nullptr;      // cleared when the object starts to go
  std::atomic<uint32_t> links{1};  // one for the object itself, one per Weak
};

// Relaxed order is enough because the caller already holds a link or the object, so the block
// cannot vanish during the increment.
WeakControl* weakControlRetain(WeakControl* control) noexcept {
  if (control) control->links.fetch_add(1, std::memory_order_relaxed);
  return control;
}

// Whichever goes last, the object or a Weak, deletes the block. Null is accepted because an object
// that never had a weak link has no block.
void weakControlRelease(WeakControl* control) noexcept {
  if (control && control->links.fetch_sub(1, std::memory_order_acq_rel) == 1) delete control;
}

NSObject* weakControlLock(WeakControl* control) noexcept {
  // Held until the retain is done: releaseObject needs this mutex to clear the pointer before it
  // deletes, so the object's memory stays valid while its count is examined.
  std::lock_guard<std::mutex> guard(control->mutex);
  if (control->object && control->object->retainIfAlive()) return control->object;
  return nullptr;
}

}  // namespace runtime_detail

namespace {
// Set once the count reaches zero, so that Refs made inside a destructor can never reach zero again.
constexpr uint32_t kDeallocating = 1u << 30;
}  // namespace

// Gives up only the object's own link; Weak links still standing keep the block, whose null object
// tells them the target is gone.
NSObject::~NSObject() { runtime_detail::weakControlRelease(weakControl_.load(std::memory_order_acquire)); }

void NSObject::retainObject() const noexcept { strongCount_.fetch_add(1, std::memory_order_relaxed); }

// fetch_sub returns the count before the decrement, so 1 marks the last reference. The steps after
// it must keep their order: detach the weak links, mark the count, then delete.
void NSObject::releaseObject() const noexcept {
  if (strongCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (auto* control = weakControl_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(control->mutex);
    control->object = nullptr;
  }
  // A Ref made in the destructor now moves the count from 2^30 to 2^30 + 1 and back. Its release
  // sees 2^30 + 1 instead of 1 and returns early, so the delete below is not repeated.
  strongCount_.store(kDeallocating, std::memory_order_relaxed);
  delete this;
}

// Adds a reference only to an object that already has one. A plain increment could raise a count
// that has just reached zero and hand out an object about to be deleted. When the exchange fails
// it reloads count, so each retry checks the current value.
bool NSObject::retainIfAlive() const noexcept {
  uint32_t count = strongCount_.load(std::memory_order_relaxed);
  do {
    if (count == 0 || count >= kDeallocating) return false;
  } while (!strongCount_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel));
  return true;
}

uint32_t NSObject::retainCount() const noexcept {
  uint32_t count = strongCount_.load(std::memory_order_relaxed);
  // An object in its destructor reports 0 instead of the large marker value.
  return count >= kDeallocating ? 0 : count;
}

bool NSObject::isEqual(const NSObject* other) const { return this == other; }

size_t NSObject::hash() const { return std::hash<const void*>()(this); }

// Threads may race to make the block, but only one exchange succeeds. The loser deletes its own
// and returns the winner's, which the failed exchange stored in control, so all links to an object
// share one block.
runtime_detail::WeakControl* NSObject::weakControl() const noexcept {
  auto* control = weakControl_.load(std::memory_order_acquire);
  if (control) return control;
  auto* fresh = new runtime_detail::WeakControl;
  fresh->object = const_cast<NSObject*>(this);
  if (weakControl_.compare_exchange_strong(control, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return control;
}

// ---- class, reflection, messages ------------------------------------------------------------

Class* NSObject::objectClass() const { return staticClass(); }

std::string NSObject::className() const { return objectClass()->name(); }

bool NSObject::isKindOfClass(const Class* cls) const { return cls && objectClass()->isSubclassOfClass(cls); }

bool NSObject::isMemberOfClass(const Class* cls) const { return objectClass() == cls; }

bool NSObject::respondsToSelector(Selector selector) const {
  return objectClass()->instancesRespondToSelector(selector);
}

// Nil when the class has no method for the selector; otherwise the signature gains the self and
// _cmd entries that the Method's own list leaves out.
Ref<NSMethodSignature> NSObject::methodSignatureForSelector(Selector selector) const {
  const Method* method = objectClass()->instanceMethod(selector);
  return method ? makeRef<NSMethodSignature>(*method) : nullptr;
}

std::string NSObject::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + className() + ": " + address + ">";
}

id NSObject::copy() const { return nullptr; }
id NSObject::mutableCopy() const { return nullptr; }

namespace {

// performSelector: and friends send only objects and keep only an object result.
id performWithObjects(NSObject* receiver, Selector selector, std::initializer_list<NSObject*> objects) {
  const Method* method = receiver->objectClass()->instanceMethod(selector);
  if (!method) {
    runtime_detail::runtimeLog(receiver->className() + " does not respond to " + selector.name());
    return nullptr;
  }
  // The list excludes self and _cmd, so performSelector:withObject: matches only a method that
  // declares exactly one argument. A mismatch answers nil without calling or logging.
  if (method->argumentTypes.size() != objects.size()) return nullptr;
  for (const std::string& type : method->argumentTypes) {
    if (type[0] != '@' && type[0] != '#') return nullptr;
  }
  // Each argument is passed by address, so the pointers are first stored in slots that live
  // through the call. Two slots suffice because the callers below pass at most two objects.
  NSObject* slots[2] = {};
  void* arguments[2] = {};
  size_t index = 0;
  for (NSObject* object : objects) {
    slots[index] = object;
    arguments[index] = &slots[index];
    ++index;
  }
  bool answersObject = method->returnType[0] == '@' || method->returnType[0] == '#';
  if (answersObject) {
    id result;
    method->invoke(receiver, arguments, &result);
    return result;
  }
  // The method still writes its result somewhere, so a scalar or structure lands in this scratch
  // buffer and is dropped. The size is tested before the call, and a result over 64 bytes means
  // the method is not run.
  alignas(16) unsigned char ignored[64];
  if (TypeEncoding::sizeOf(method->returnType) > sizeof ignored) return nullptr;
  method->invoke(receiver, arguments, ignored);
  return nullptr;
}

}  // namespace

id NSObject::performSelector(Selector selector) { return performWithObjects(this, selector, {}); }

id NSObject::performSelectorWithObject(Selector selector, const id& object) {
  return performWithObjects(this, selector, {object.get()});
}

id NSObject::performSelectorWithObjectWithObject(Selector selector, const id& first, const id& second) {
  return performWithObjects(this, selector, {first.get(), second.get()});
}

// ---- key-value coding -------------------------------------------------------------------------

id NSObject::valueForKey(std::string_view key) {
  auto& coding = runtime_detail::keyValueCoding();
  return coding.valueForKey ? coding.valueForKey(this, key) : valueForUndefinedKey(key);
}

void NSObject::setValueForKey(const id& value, std::string_view key) {
  auto& coding = runtime_detail::keyValueCoding();
  if (coding.setValueForKey) {
    coding.setValueForKey(this, value, key);
  } else {
    setValueForUndefinedKey(value, key);
  }
}

// Resolves one key and passes the rest on: "a.b.c" asks this object for "a", then asks the answer
// for "b.c". Since the rest is a virtual call, an intermediate object can treat its part in its
// own way. A nil on the way ends the walk with nil.
id NSObject::valueForKeyPath(std::string_view keyPath) {
  size_t dot = keyPath.find('.');
  if (dot == std::string_view::npos) return valueForKey(keyPath);
  id next = valueForKey(keyPath.substr(0, dot));
  return next ? next->valueForKeyPath(keyPath.substr(dot + 1)) : nullptr;
}

void NSObject::setValueForKeyPath(const id& value, std::string_view keyPath) {
  size_t dot = keyPath.find('.');
  if (dot == std::string_view::npos) return setValueForKey(value, keyPath);
  // A nil intermediate object drops the value silently.
  if (id next = valueForKey(keyPath.substr(0, dot))) next->setValueForKeyPath(value, keyPath.substr(dot + 1));
}

id NSObject::valueForUndefinedKey(std::string_view key) {
  runtime_detail::runtimeLog("[<" + className() +
                             "> valueForUndefinedKey:]: this class is not key value "
                             "coding-compliant for the key " +
                             std::string(key) + ".");
  return nullptr;
}

void NSObject::setValueForUndefinedKey(const id&, std::string_view key) {
  runtime_detail::runtimeLog("[<" + className() +
                             "> setValue:forUndefinedKey:]: this class is not key value "
                             "coding-compliant for the key " +
                             std::string(key) + ".");
}

void NSObject::observeValueForKeyPathOfObjectChangeContext(std::string_view keyPath, NSObject* object,
                                                           NSDictionary*, void*) {
  runtime_detail::runtimeLog("<" + className() + "> received a change of the key path " + std::string(keyPath) +
                             " of <" + (object ? object->className() : std::string("nil")) +
                             "> but does not handle it.");
}

// ---- registration -----------------------------------------------------------------------------

namespace {
// These wrappers call the virtual methods, so an override in a subclass also answers when the
// message is sent by name.
bool isEqualTo(NSObject* self, NSObject* other) { return self->isEqual(other); }
unsigned long hashOf(NSObject* self) { return self->hash(); }
}  // namespace

BOPBOP_REGISTER(NSObject) {
  cls.method<&NSObject::objectClass>("class");
  cls.method<&NSObject::isKindOfClass>("isKindOfClass:");
  cls.method<&NSObject::isMemberOfClass>("isMemberOfClass:");
  cls.method<&NSObject::respondsToSelector>("respondsToSelector:");
  cls.method<&isEqualTo>("isEqual:");
  cls.method<&hashOf>("hash");
  cls.method<&NSObject::copy>("copy");
  cls.method<&NSObject::mutableCopy>("mutableCopy");
  cls.method<&NSObject::performSelector>("performSelector:");
  cls.method<&NSObject::performSelectorWithObject>("performSelector:withObject:");
  cls.method<&NSObject::performSelectorWithObjectWithObject>("performSelector:withObject:withObject:");
}
