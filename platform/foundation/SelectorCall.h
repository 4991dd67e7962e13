#pragma once
// How a run-loop callback by target and selector is sent: with its object when the selector
// takes an argument ("tick:"), without it when it takes none ("tick").

#include "platform/runtime/NSObject.h"

void sendSelectorWithOptionalObject(NSObject* receiver, Selector selector, const id& object);
