// The methods of every object that answer or take Foundation values, added to NSObject here
// because the runtime below cannot name NSString.

#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

[[maybe_unused]] const bool registered = [] {
  auto cls = ClassBuilder<NSObject>::category();
  cls.method("description", [](NSObject* self) { return makeRef<NSString>(self->description()); });
  cls.method("className", [](NSObject* self) { return makeRef<NSString>(self->className()); });
  cls.method("valueForKey:", [](NSObject* self, Ref<NSString> key) { return self->valueForKey(textOf(key)); });
  cls.method("setValue:forKey:",
             [](NSObject* self, id value, Ref<NSString> key) { self->setValueForKey(value, textOf(key)); });
  cls.method("valueForKeyPath:",
             [](NSObject* self, Ref<NSString> path) { return self->valueForKeyPath(textOf(path)); });
  cls.method("setValue:forKeyPath:",
             [](NSObject* self, id value, Ref<NSString> path) { self->setValueForKeyPath(value, textOf(path)); });
  return true;
}();

}  // namespace
