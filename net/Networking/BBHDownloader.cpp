#include "net/Networking/BBHDownloader.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHDownloader) {}
