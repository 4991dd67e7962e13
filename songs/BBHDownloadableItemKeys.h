#pragma once
// Keys of a song package's info.plist that the download pipeline writes too. Each value equals
// its name.

extern const char* const kBBHDownloadableItemTitleKey;
extern const char* const kBBHDownloadableItemSubtitleKey;
extern const char* const kBBHDownloadableItemDownloadDateKey;
extern const char* const kBBHDownloadableItemExpirationDateKey;
extern const char* const kBBHDownloadableItemVersionKey;
extern const char* const kBBHiTunesLink;
extern const char* const kBBHBandLink;
