#pragma once
// Between libplist nodes and Foundation values: dictionaries (string keys), arrays, strings,
// numbers (integers "q", reals "d", booleans "B"), dates, data, and archive UIDs (a UID node, or
// in XML the {"CF$UID": n} dictionary).

#include <plist/plist.h>

#include "platform/foundation/PropertyListNode.h"
#include "platform/runtime/NSObject.h"

class NSError;

// How much of a read property list may change afterwards.
enum NSPropertyListMutabilityOptions : unsigned long {
  NSPropertyListImmutable = 0,
  NSPropertyListMutableContainers = 1,
  NSPropertyListMutableContainersAndLeaves = 2,
};

class PropertyListConversion {
 public:
  // The value of a list that PropertyListGuard accepted (its depth is bounded).
  static id objectFromNode(const PropertyListNode& node, NSPropertyListMutabilityOptions mutability);
  // A new node the caller owns, or null with the error filled when the object is not a property
  // list (another class, a non-string key, nesting beyond the guard's limit or a cycle).
  static plist_t nodeFromObject(const NSObject* object, Ref<NSError>* error);
  static bool isPropertyList(const NSObject* object);
};
