/*
 * Wraps one downloadable entry as a dictionary of attributes and turns its commands into a
 * download queue. The accessors read that dictionary by key and check the type on the way out, so
 * a value of the wrong type reads as null or zero. downloadToPath prepares the folder, saves the
 * attributes there and queues the files; commands that name a dependency go to queueDependency,
 * which aims at a folder shared between items. The queue is returned without being started here.
 */
#include "net/Networking/BBHDownloadableItem.h"

#include <sys/stat.h>

#include "net/Networking/Additions/KNExtras.h"
#include "net/Networking/DownloadQueue.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTheme.h"

namespace {

// Accepts a version as a number or as text, so 3 and "3" compare as equal. Anything else, null
// included, counts as 0.
NSInteger integerValue(const id& value) {
  if (auto number = castRef<NSNumber>(value)) return number->integerValue();
  if (auto text = castRef<NSString>(value)) return text->integerValue();
  return 0;
}

// A name that stays one entry of its folder: not empty, ".", ".." nor holding "/".
Ref<NSString> plainName(const id& value) {
  auto name = castRef<NSString>(value);
  return name && BBHTheme::isSafeName(name->utf8()) ? name : nullptr;
}

}  // namespace

BBHDownloadableItem::BBHDownloadableItem(const Ref<NSDictionary>& attributes) { setAttributes(attributes); }

// The dictionary is copied and is never null afterwards, which is why the other methods use it
// without a check. The copy is shallow: nested values stay shared with the source.
void BBHDownloadableItem::setAttributes(const Ref<NSDictionary>& attributes) {
  attributes_ = attributes ? NSMutableDictionary::dictionaryWithDictionary(attributes) : NSMutableDictionary::dictionary();
}

Ref<NSString> BBHDownloadableItem::stringForKey(const char* key) const {
  return castRef<NSString>(attributes_->objectForKey(key));
}

// Null removes the key, so the getter gives null again. Other values are copied, so a mutable
// string changed later by its owner does not change the item.
void BBHDownloadableItem::setStringForKey(const Ref<NSString>& value, const char* key) {
  if (value) {
    attributes_->setObjectForKey(value->copy(), key);
  } else {
    attributes_->removeObjectForKey(key);
  }
}

NSInteger BBHDownloadableItem::version() const { return integerValue(attributes_->objectForKey(kBBHDownloadableItemVersionKey)); }

void BBHDownloadableItem::setVersion(NSInteger version) {
  attributes_->setObjectForKey(NSNumber::numberWithInteger(version), kBBHDownloadableItemVersionKey);
}

Ref<NSURL> BBHDownloadableItem::downloadIconURL() const {
  return KNExtras::safelyMakeURLFromString(stringForKey(kBBHDownloadableItemIconURLStringKey));
}

void BBHDownloadableItem::setDownloadIconURL(const Ref<NSURL>& url) {
  setStringForKey(url ? url->absoluteString() : nullptr, kBBHDownloadableItemIconURLStringKey);
}

Ref<NSArray> BBHDownloadableItem::downloadCommands() const {
  return castRef<NSArray>(attributes_->objectForKey(kBBHDownloadableItemCommandsKey));
}

void BBHDownloadableItem::setDownloadCommands(const Ref<NSArray>& commands) {
  if (commands) {
    attributes_->setObjectForKey(commands->copy(), kBBHDownloadableItemCommandsKey);
  } else {
    attributes_->removeObjectForKey(kBBHDownloadableItemCommandsKey);
  }
}

// With folder "/a" and identifier "s-1" this gives "/a/s-1". Without a folder the result is null;
// without an identifier an empty component is appended.
Ref<NSString> BBHDownloadableItem::recommendedPathForStorageFolder(const Ref<NSString>& folder) const {
  Ref<NSString> identifier = uniqueIdentifier();
  return folder ? folder->stringByAppendingPathComponent(identifier ? textOf(identifier) : std::string_view()) : nullptr;
}

// Deletes whatever the folder held before, so the caller must pass one that belongs to this item
// alone.
Ref<DownloadQueue> BBHDownloadableItem::downloadToPath(const std::string& folder) const {
  auto files = NSFileManager::defaultManager();
  // The result is ignored because on a first download there is nothing to remove.
  files->removeItemAtPathError(folder);
  Ref<NSError> error;
  // A failure here or while writing info.plist is only logged; the queue is still filled and
  // returned.
  if (!files->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(folder, true, nullptr, &error)) {
    NSLog("%@", error);
  }
  // The download date is added to a copy, so it is saved in the file but does not become an
  // attribute of this item.
  auto info = NSMutableDictionary::dictionaryWithDictionary(attributes_);
  info->setObjectForKey(NSDate::date(), kBBHDownloadableItemDownloadDateKey);
  const std::string infoPath = folder + "/info.plist";
  if (!PropertyListFile::writeToFileAtomically(info, infoPath, true)) {
    NSLog("failed to write info.plist to: %@", NSString::stringWithUTF8String(infoPath));
  }
  Ref<DownloadQueue> queue = DownloadQueue::queue();
  Ref<NSArray> commands = downloadCommands();
  // An item without commands gets an empty queue, though its folder and info.plist have been
  // written by now.
  if (!commands) return queue;
  for (const id& value : *commands) {
    auto command = castRef<NSDictionary>(value);
    if (!command) continue;
    // A dependency never falls through to the file case below, even when its name is refused; it
    // is then skipped.
    if (id dependency = command->objectForKey(kBBHDownloadableItemDependencyKey)) {
      if (Ref<NSString> name = plainName(dependency)) queueDependency(*queue, command, name->utf8());
      continue;
    }
    // The file must land directly in the folder: "a.mp3" is queued as folder/a.mp3, while
    // "../a.mp3" or a missing name skips the command.
    if (Ref<NSString> name = plainName(command->objectForKey(kBBHDownloadableItemPreferredFilenameKey))) {
      queue->queueURLDestinationPathEstimatedSize(castRef<NSString>(command->objectForKey(kBBHDownloadableItemSourceURLKey)),
                                                  folder + "/" + name->utf8(),
                                                  castRef<NSNumber>(command->objectForKey(kBBHDownloadableItemEstimatedSizeKey)));
    }
  }
  return queue;
}

// A shared folder is fetched once and replaced only by a newer version; the old one stays in
// use until the new one is complete.
void BBHDownloadableItem::queueDependency(DownloadQueue& queue, const Ref<NSDictionary>& command,
                                          const std::string& name) const {
  const std::string installed = ApplicationHome::documentsPath() + "/" + name;
  struct stat status{};
  // lstat looks at the entry itself, so a symbolic link, even one to a folder, is not a directory
  // here and is left alone like a plain file.
  if (::lstat(installed.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) return;
    Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(installed + "/Info.plist");
    // With version 2 installed, an offered 2 is skipped and a 3 is fetched. A command without a
    // version counts as 0, and a folder without a readable Info.plist is never replaced.
    if (!info || integerValue(command->objectForKey(kBBHDownloadableItemVersionKey)) <=
                     integerValue(info->objectForKey(kBBHDownloadableItemVersionKey))) {
      return;
    }
  }
  queue.queueDependency(castRef<NSString>(command->objectForKey(kBBHDownloadableItemSourceURLKey)), installed,
                        castRef<NSNumber>(command->objectForKey(kBBHDownloadableItemEstimatedSizeKey)));
}

std::string BBHDownloadableItem::description() const {
  return NSString::stringWithFormat("<BBHDownloadableItem: attrs = %@>", attributes_)->utf8();
}

// Makes the accessors callable by selector name; the names ending in a colon take one argument.
BOPBOP_REGISTER(BBHDownloadableItem) {
  cls.method<&BBHDownloadableItem::attributes>("attributes");
  cls.method<&BBHDownloadableItem::setAttributes>("setAttributes:");
  cls.method<&BBHDownloadableItem::title>("title");
  cls.method<&BBHDownloadableItem::setTitle>("setTitle:");
  cls.method<&BBHDownloadableItem::subtitle>("subtitle");
  cls.method<&BBHDownloadableItem::setSubtitle>("setSubtitle:");
  cls.method<&BBHDownloadableItem::uniqueIdentifier>("uniqueIdentifier");
  cls.method<&BBHDownloadableItem::setUniqueIdentifier>("setUniqueIdentifier:");
  cls.method<&BBHDownloadableItem::type>("type");
  cls.method<&BBHDownloadableItem::setType>("setType:");
  cls.method<&BBHDownloadableItem::version>("version");
  cls.method<&BBHDownloadableItem::setVersion>("setVersion:");
  cls.method<&BBHDownloadableItem::downloadIconURL>("downloadIconURL");
  cls.method<&BBHDownloadableItem::setDownloadIconURL>("setDownloadIconURL:");
  cls.method<&BBHDownloadableItem::downloadCommands>("downloadCommands");
  cls.method<&BBHDownloadableItem::setDownloadCommands>("setDownloadCommands:");
  cls.method<&BBHDownloadableItem::setSourceURLs>("setSourceURLs:");
  cls.method<&BBHDownloadableItem::recommendedPathForStorageFolder>("recommendedPathForStorageFolder:");
}
