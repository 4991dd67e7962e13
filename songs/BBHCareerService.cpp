/*
 * Holds the one process-wide service pointer; installing another replaces it without deleting.
 */
#include "songs/BBHCareerService.h"

namespace {
BBHCareerService* sharedSlot = nullptr;
}

BBHCareerService* BBHCareerService::sharedService() { return sharedSlot; }

void BBHCareerService::setSharedService(BBHCareerService* service) { sharedSlot = service; }
