#pragma once
// The theme list: the application's list (the keyed archive "themes" in the bundle's "Themes"
// folder) followed by the downloaded list (the keyed archive "themes" in Documents). Main thread
// only.
//
// Both files are keyed archives whose root is an array; a downloaded list comes from outside, so
// it decodes with property-list classes only (kThemeListClasses) and anything else reads as empty.

#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/runtime/NSObject.h"

class Class;

class BBHLocalThemeDatabase : public NSObject {
  BOPBOP_CLASS(BBHLocalThemeDatabase, NSObject)

  // Reads both lists.
  BBHLocalThemeDatabase();

  // Made on first use, for the whole process; tests start afresh with resetSharedDatabase.
  static Ref<BBHLocalThemeDatabase> sharedDatabase();
  static void resetSharedDatabase();

  // `themes` answers every theme, the application's first (key-value observable as "themes").
  const Ref<NSMutableArray>& themes() const noexcept { return allThemes_; }
  const Ref<NSMutableArray>& allThemes() const noexcept { return allThemes_; }
  const Ref<NSArray>& bundledThemes() const noexcept { return bundledThemes_; }
  const Ref<NSMutableArray>& downloadedThemes() const noexcept { return downloadedThemes_; }

  // Drops the downloaded themes in one change of "themes" and stores the list on the next turn
  // of the run loop.
  void removeAllDownloads();
  // Writes the downloaded list to Documents/"themes", atomically; failures are ignored.
  void storeDatabase(const id& ignored);

  static std::string bundleThemeListPath();
  static std::string documentsThemeListPath();
  // What a theme list may be made of.
  static const std::vector<Class*>& themeListClasses();

 private:
  static Ref<NSArray> themeListAtPath(const std::string& path);

  Ref<NSMutableArray> downloadedThemes_;
  Ref<NSArray> bundledThemes_;
  Ref<NSMutableArray> allThemes_;
};
