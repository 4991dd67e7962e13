#pragma once
// The platform's folder functions, answered from the application home (ApplicationHome.h).

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSArray;
class NSString;

enum NSSearchPathDirectory : NSUInteger {
  NSLibraryDirectory = 5,
  NSDocumentDirectory = 9,
  NSCachesDirectory = 13,
};

enum NSSearchPathDomainMask : NSUInteger {
  NSUserDomainMask = 1,
};

// One path for the user domain, none for another domain or directory.
Ref<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domains,
                                                 bool expandTilde);
Ref<NSString> NSHomeDirectory();
// Ends with "/", as the platform's does.
Ref<NSString> NSTemporaryDirectory();
