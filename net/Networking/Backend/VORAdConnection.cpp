/*
 * Defines an ad request that does nothing and registers the class.
 */
#include "net/Networking/Backend/VORAdConnection.h"

#include "platform/runtime/ClassBuilder.h"

void VORAdConnection::performRequestForAdsWithTargetWithAction(const id&, Selector) {}

BOPBOP_REGISTER(VORAdConnection) {}
