#pragma once
// One entry of a server listing: the song's attributes under fixed keys (the same keys as the
// service's song dictionaries and a package's info.plist), its download commands among them.
// Asked to download itself into a folder, it writes "info.plist" there and turns its commands
// into an unstarted `DownloadQueue`.

#include <string>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHDownloadableItemKeys.h"

class DownloadQueue;
class NSArray;
class NSDictionary;
class NSString;
class NSURL;

// Each key's value is its own name (the package's own keys are in songs/BBHDownloadableItemKeys.h).
inline constexpr const char* kBBHDownloadableItemUniqueIdentifierKey = "kBBHDownloadableItemUniqueIdentifierKey";
inline constexpr const char* kBBHDownloadableItemTypeKey = "kBBHDownloadableItemTypeKey";
inline constexpr const char* kBBHDownloadableItemIconURLStringKey = "kBBHDownloadableItemIconURLStringKey";
inline constexpr const char* kBBHDownloadableItemCommandsKey = "kBBHDownloadableItemCommandsKey";
// Keys of one download command.
inline constexpr const char* kBBHDownloadableItemSourceURLKey = "kBBHDownloadableItemSourceURLKey";
inline constexpr const char* kBBHDownloadableItemPreferredFilenameKey = "kBBHDownloadableItemPreferredFilenameKey";
inline constexpr const char* kBBHDownloadableItemDependencyKey = "kBBHDownloadableItemDependencyKey";
inline constexpr const char* kBBHDownloadableItemEstimatedSizeKey = "kBBHDownloadableItemEstimatedSizeKey";

class BBHDownloadableItem : public NSObject {
  BOPBOP_CLASS(BBHDownloadableItem, NSObject)

  BBHDownloadableItem() : attributes_(NSMutableDictionary::dictionary()) {}
  // initWithAttributes: — a mutable copy; nil gives an empty dictionary.
  explicit BBHDownloadableItem(const Ref<NSDictionary>& attributes);

  const Ref<NSMutableDictionary>& attributes() const noexcept { return attributes_; }
  void setAttributes(const Ref<NSDictionary>& attributes);  // a copy

  // The strings under their keys; a setter stores a copy, nil removes the key.
  Ref<NSString> title() const { return stringForKey(kBBHDownloadableItemTitleKey); }
  void setTitle(const Ref<NSString>& title) { setStringForKey(title, kBBHDownloadableItemTitleKey); }
  Ref<NSString> subtitle() const { return stringForKey(kBBHDownloadableItemSubtitleKey); }
  void setSubtitle(const Ref<NSString>& subtitle) { setStringForKey(subtitle, kBBHDownloadableItemSubtitleKey); }
  Ref<NSString> uniqueIdentifier() const { return stringForKey(kBBHDownloadableItemUniqueIdentifierKey); }
  void setUniqueIdentifier(const Ref<NSString>& identifier) {
    setStringForKey(identifier, kBBHDownloadableItemUniqueIdentifierKey);
  }
  Ref<NSString> type() const { return stringForKey(kBBHDownloadableItemTypeKey); }
  void setType(const Ref<NSString>& type) { setStringForKey(type, kBBHDownloadableItemTypeKey); }

  NSInteger version() const;  // 0 when absent
  void setVersion(NSInteger version);
  Ref<NSURL> downloadIconURL() const;
  void setDownloadIconURL(const Ref<NSURL>& url);
  Ref<NSArray> downloadCommands() const;  // nil unless an array
  void setDownloadCommands(const Ref<NSArray>& commands);
  void setSourceURLs(const Ref<NSArray>& commands) { setDownloadCommands(commands); }

  Ref<NSString> recommendedPathForStorageFolder(const Ref<NSString>& folder) const;
  // Empties and remakes the folder, writes its "info.plist" (dated now) and queues the commands:
  // files into the folder, shared dependencies under Documents when missing or older. Unstarted.
  Ref<DownloadQueue> downloadToPath(const std::string& folder) const;

  std::string description() const override;

 private:
  Ref<NSString> stringForKey(const char* key) const;
  void setStringForKey(const Ref<NSString>& value, const char* key);
  void queueDependency(DownloadQueue& queue, const Ref<NSDictionary>& command, const std::string& name) const;

  Ref<NSMutableDictionary> attributes_;
};
