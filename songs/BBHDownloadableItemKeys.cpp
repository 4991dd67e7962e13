/*
 * Gives the shared property-list keys their single definition, which other sources reach through
 * the extern declarations.
 */
#include "songs/BBHDownloadableItemKeys.h"

// These strings are stored in files, so changing one leaves existing files without that field.
const char* const kBBHDownloadableItemTitleKey = "kBBHDownloadableItemTitleKey";
const char* const kBBHDownloadableItemSubtitleKey = "kBBHDownloadableItemSubtitleKey";
const char* const kBBHDownloadableItemDownloadDateKey = "kBBHDownloadableItemDownloadDateKey";
const char* const kBBHDownloadableItemExpirationDateKey = "kBBHDownloadableItemExpirationDateKey";
const char* const kBBHDownloadableItemVersionKey = "kBBHDownloadableItemVersionKey";
const char* const kBBHiTunesLink = "kBBHiTunesLink";
const char* const kBBHBandLink = "kBBHBandLink";
