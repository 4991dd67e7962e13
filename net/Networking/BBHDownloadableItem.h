#pragma once
// One entry of a server listing: the song's attributes under fixed keys (the same keys as the
// service's song dictionaries and a package's info.plist), its download commands among them.

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"

class NSDictionary;

// Each key's value is its own name.
inline constexpr const char* kBBHDownloadableItemUniqueIdentifierKey = "kBBHDownloadableItemUniqueIdentifierKey";
inline constexpr const char* kBBHDownloadableItemTitleKey = "kBBHDownloadableItemTitleKey";
inline constexpr const char* kBBHDownloadableItemSubtitleKey = "kBBHDownloadableItemSubtitleKey";
inline constexpr const char* kBBHDownloadableItemTypeKey = "kBBHDownloadableItemTypeKey";
inline constexpr const char* kBBHDownloadableItemVersionKey = "kBBHDownloadableItemVersionKey";
inline constexpr const char* kBBHDownloadableItemIconURLStringKey = "kBBHDownloadableItemIconURLStringKey";
inline constexpr const char* kBBHDownloadableItemCommandsKey = "kBBHDownloadableItemCommandsKey";
inline constexpr const char* kBBHDownloadableItemExpirationDateKey = "kBBHDownloadableItemExpirationDateKey";
inline constexpr const char* kBBHDownloadableItemDownloadDateKey = "kBBHDownloadableItemDownloadDateKey";
inline constexpr const char* kBBHBandLink = "kBBHBandLink";
inline constexpr const char* kBBHiTunesLink = "kBBHiTunesLink";

class BBHDownloadableItem : public NSObject {
  BOPBOP_CLASS(BBHDownloadableItem, NSObject)

  BBHDownloadableItem() : attributes_(NSMutableDictionary::dictionary()) {}
  // initWithAttributes: — a mutable copy; nil gives an empty dictionary.
  explicit BBHDownloadableItem(const Ref<NSDictionary>& attributes);

  const Ref<NSMutableDictionary>& attributes() const noexcept { return attributes_; }
  void setAttributes(const Ref<NSDictionary>& attributes);  // a copy

  std::string description() const override;

 private:
  Ref<NSMutableDictionary> attributes_;
};
