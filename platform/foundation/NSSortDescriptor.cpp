/*
 * Orders two objects by the values found at a key path, calling the comparison method through the
 * runtime. A list of descriptors is tried in turn, each one reading both values and passing them
 * to compareWithSelector. Whatever cannot be compared counts as a tie, so the next descriptor
 * decides.
 */
#include "platform/foundation/NSSortDescriptor.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSSortDescriptor> NSSortDescriptor::sortDescriptorWithKeyAscending(std::string_view key, bool ascending) {
  return makeRef<NSSortDescriptor>(std::string(key), ascending);
}

NSComparisonResult NSSortDescriptor::compareObjectToObject(const id& a, const id& b) const {
  id left = a ? a->valueForKeyPath(key_) : nullptr;
  id right = b ? b->valueForKeyPath(key_) : nullptr;
  NSComparisonResult result = compareWithSelector(left, right, selector_);
  // Negating swaps ascending and descending and leaves a tie alone. It also moves nil values from
  // the front to the end.
  return ascending_ ? result : NSComparisonResult(-result);
}

NSComparisonResult NSSortDescriptor::compareWithSelector(const id& a, const id& b, Selector selector) {
  if (!a || !b) return a ? NSOrderedDescending : b ? NSOrderedAscending : NSOrderedSame;
  const Method* method = a->objectClass()->instanceMethod(selector);
  // The call below passes exactly one object, so a method of any other shape must not be invoked.
  if (!method || method->argumentTypes.size() != 1 || method->argumentTypes[0] != "@") return NSOrderedSame;
  // The argument list holds addresses of values, so the pointer needs a variable of its own.
  NSObject* argument = b.get();
  void* arguments[] = {&argument};
  // The result is written through a pointer, so the variable must have the size the method
  // returns. Only its sign is used.
  switch (method->returnType[0]) {
    case 'q': {
      long long result = 0;
      method->invoke(a.get(), arguments, &result);
      return result < 0 ? NSOrderedAscending : result > 0 ? NSOrderedDescending : NSOrderedSame;
    }
    case 'i': {
      int result = 0;
      method->invoke(a.get(), arguments, &result);
      return result < 0 ? NSOrderedAscending : result > 0 ? NSOrderedDescending : NSOrderedSame;
    }
    default: return NSOrderedSame;
  }
}

NSComparisonResult NSSortDescriptor::compareWithDescriptors(const id& a, const id& b, const Ref<NSArray>& descriptors) {
  if (!descriptors) return NSOrderedSame;
  for (const id& object : *descriptors) {
    auto* descriptor = dynamic_cast<NSSortDescriptor*>(object.get());
    // Objects in the list that are not descriptors are skipped.
    if (!descriptor) continue;
    NSComparisonResult result = descriptor->compareObjectToObject(a, b);
    // The first difference decides: with keys "name" and "age", the age counts only when the names
    // tie.
    if (result != NSOrderedSame) return result;
  }
  return NSOrderedSame;
}

BOPBOP_REGISTER(NSSortDescriptor) {
  cls.classMethod("sortDescriptorWithKey:ascending:", [](Ref<NSString> key, bool ascending) {
    return sortDescriptorWithKeyAscending(textOf(key), ascending);
  });
  cls.method<&NSSortDescriptor::ascending>("ascending");
}
