#pragma once
// Puts a finished download in place of the installed item in one step: renamed when nothing is
// there, else the two exchanged by one rename (RENAME_EXCHANGE) and the old item, now at
// `replacement`, removed. A reader sees the old item or the new one, never neither or half.

#include <string>

#include "platform/runtime/NSObject.h"

class NSError;

bool exchangeIntoPlace(const std::string& replacement, const std::string& installed, Ref<NSError>* error = nullptr);
