/*
 * Loads the bundled and the downloaded theme list when the shared object is first made, and joins
 * them into one array that callers read. Downloads are kept in a second array as well, so they can
 * be removed and stored apart from the bundled ones. Removing them changes both arrays inside one
 * observed change, then queues a write of the downloaded list alone. A list file that is missing
 * or can't be used counts as empty, so construction goes on.
 */
#include "songs/BBHLocalThemeDatabase.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTheme.h"

namespace {

// A static inside a function is built on the first call, so it doesn't depend on the order in
// which source files initialise their globals.
Ref<BBHLocalThemeDatabase>& sharedSlot() {
  static Ref<BBHLocalThemeDatabase> shared;
  return shared;
}

}  // namespace

// Members initialise in the order the header declares them, and the joined list copies the bundled
// one, so the bundled list must stay declared before it. The copy also keeps later removals out of
// the bundled list.
BBHLocalThemeDatabase::BBHLocalThemeDatabase()
    : downloadedThemes_(NSMutableArray::arrayWithArray(themeListAtPath(documentsThemeListPath()))),
      bundledThemes_(themeListAtPath(bundleThemeListPath())),
      allThemes_(NSMutableArray::arrayWithArray(bundledThemes_)) {
  allThemes_->addObjectsFromArray(downloadedThemes_);
}

Ref<BBHLocalThemeDatabase> BBHLocalThemeDatabase::sharedDatabase() {
  Ref<BBHLocalThemeDatabase>& shared = sharedSlot();
  if (!shared) shared = makeRef<BBHLocalThemeDatabase>();
  return shared;
}

void BBHLocalThemeDatabase::resetSharedDatabase() { sharedSlot() = nullptr; }

std::string BBHLocalThemeDatabase::bundleThemeListPath() { return BBHTheme::bundleThemesFolder() + "/themes"; }

std::string BBHLocalThemeDatabase::documentsThemeListPath() { return ApplicationHome::documentsPath() + "/themes"; }

const std::vector<Class*>& BBHLocalThemeDatabase::themeListClasses() {
  static const std::vector<Class*> classes = {NSArray::staticClass(),  NSDictionary::staticClass(),
                                              NSString::staticClass(), NSNumber::staticClass(),
                                              NSDate::staticClass(),   NSData::staticClass()};
  return classes;
}

// An empty list when the file is missing; a list that is unreadable or no array is logged too.
Ref<NSArray> BBHLocalThemeDatabase::themeListAtPath(const std::string& path) {
  Ref<NSData> data = FileData::dataWithContentsOfFile(path);
  // A missing file is the normal state before anything was stored, so it isn't logged.
  if (!data) return NSArray::array();
  Ref<NSError> error;
  id root = NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(themeListClasses(), data, &error);
  Ref<NSArray> list = castRef<NSArray>(root);
  if (!list) {
    // There is no error object when decoding worked but gave, say, a dictionary; the fixed text
    // covers that case.
    NSLog("Theme list %s ignored: %@", path.c_str(),
          error ? error->localizedDescription() : "its root is no array"_ns);
    return NSArray::array();
  }
  return list;
}

void BBHLocalThemeDatabase::removeAllDownloads() {
  KeyValueObserving::changeValueForKey(this, "themes", [this] {
    // Removal goes by identity, so a bundled theme equal to a downloaded one stays. The loop reads
    // the downloaded list, so that list may be emptied only afterwards.
    for (const id& theme : *downloadedThemes_) allThemes_->removeObjectIdenticalTo(theme);
    downloadedThemes_->removeAllObjects();
  });
  // The selector text must match the name registered below, since the call is looked up by name.
  NSDelayedPerforming::performSelectorWithObjectAfterDelay(id(this), Selector("storeDatabase:"), nullptr, 0);
}

// The argument is unused; it is there because the delayed call passes one object.
void BBHLocalThemeDatabase::storeDatabase(const id&) {
  NSKeyedArchiver::archiveRootObjectToFile(downloadedThemes_, documentsThemeListPath());
}

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(BBHLocalThemeDatabase) {
  cls.property<&BBHLocalThemeDatabase::themes>("themes");
  cls.property<&BBHLocalThemeDatabase::allThemes>("allThemes");
  cls.property<&BBHLocalThemeDatabase::bundledThemes>("bundledThemes");
  cls.classMethod<&BBHLocalThemeDatabase::sharedDatabase>("sharedDatabase");
  cls.method<&BBHLocalThemeDatabase::removeAllDownloads>("removeAllDownloads");
  cls.method<&BBHLocalThemeDatabase::storeDatabase>("storeDatabase:");
}
