#pragma once
// Values of encoded types as objects and back, for key-value coding and dynamic calls:
// scalars become NSNumber, structures and pointers NSValue, C strings and selectors NSString.

#include <string_view>

#include "platform/runtime/NSObject.h"

// An object for the value of type `type` at `bytes`; nil for "v" or an unknown code. For "@" and
// "#" the bytes hold an NSObject*.
id boxValue(std::string_view type, const void* bytes);

// Writes `value` as a value of `type` to `bytes` (sized for that type). Numbers convert to any
// scalar (as do strings, by their numeric text), an NSValue only to its own encoding, objects go
// as NSObject* (borrowed from `value`). False, with nothing written, when the value does not fit;
// nil fits only object and pointer types.
bool unboxValue(const id& value, std::string_view type, void* bytes);
