#pragma once
// Values as the live service and the room's devices send them: a number, or its text.

#include <optional>

#include "platform/runtime/NSObject.h"

// YES for a true number or a text starting with Y, y, T, t or a non-zero digit; NO otherwise.
bool liveBoolValue(const id& value);
// The value as a single-precision number; nothing when it is neither a number nor text.
std::optional<float> liveFloatValue(const id& value);
