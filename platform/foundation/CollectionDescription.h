#pragma once
// The old property-list look of "%@" for arrays and dictionaries: nested, four spaces a level,
// strings quoted when they hold anything but letters, digits and "_.$/".

#include <string>

#include "platform/runtime/NSObject.h"

std::string describeCollection(const NSObject* object, int level);
