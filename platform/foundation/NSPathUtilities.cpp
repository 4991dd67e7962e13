/*
 * Maps the folder constants onto paths that `ApplicationHome` supplies, wrapped as strings or
 * one-element arrays.
 */
#include "platform/foundation/NSPathUtilities.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"

Ref<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domains,
                                                 bool) {
  // Tests a bit, so a mask that combines the user domain with others still gets the user's folder.
  if (!(domains & NSUserDomainMask)) return NSArray::array();
  switch (directory) {
    case NSDocumentDirectory:
      return NSArray::arrayWithObjects({ApplicationHome::documentsPath()});
    case NSCachesDirectory:
      return NSArray::arrayWithObjects({ApplicationHome::cachesPath()});
    case NSLibraryDirectory:
      return NSArray::arrayWithObjects({ApplicationHome::libraryPath()});
  }
  // Reached by a directory value that has no case above.
  return NSArray::array();
}

Ref<NSString> NSHomeDirectory() { return makeRef<NSString>(ApplicationHome::homePath()); }

// `temporaryPath` comes without the final slash, so it is added here; callers can append a file
// name directly.
Ref<NSString> NSTemporaryDirectory() { return makeRef<NSString>(ApplicationHome::temporaryPath() + "/"); }
