#pragma once
// The default valueForKey: / setValue:forKey: of every object, installed into the runtime when
// this library loads (see RuntimeHooks.h); classes override the NSObject members to answer
// otherwise, as NSDictionary does.
//
// Reading key "name" tries, in order: a declared property "name" (through its getter), the methods
// getName, name, isName, _name, then the instance variables _name, _isName, name, isName.
// Writing tries the property's setter, the methods setName: and _setName:, then the same
// instance variables. Scalars are boxed in NSNumber, structures in NSValue, and unboxed on the way
// in; an unknown key goes to valueForUndefinedKey: / setValue:forUndefinedKey: (a log line, nil).

#include <string_view>

#include "platform/runtime/NSObject.h"

namespace KeyValueCoding {
id valueForKey(NSObject* object, std::string_view key);
void setValueForKey(NSObject* object, const id& value, std::string_view key);
}  // namespace KeyValueCoding
