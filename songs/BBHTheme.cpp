#include "songs/BBHTheme.h"

#include <filesystem>
#include <unordered_set>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHDownloadableItemKeys.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

constexpr char kThemeExtension[] = "bbhTheme";
constexpr char kDefaultThemeName[] = "BBHPlatter";
constexpr char kParentThemeKey[] = "parentTheme";

bool isFolder(const std::string& path) {
  bool folder = false;
  return NSFileManager::defaultManager()->fileExistsAtPathIsDirectory(path, &folder) && folder;
}

bool isFile(const std::string& path) {
  bool folder = false;
  return NSFileManager::defaultManager()->fileExistsAtPathIsDirectory(path, &folder) && !folder;
}

// Where a parent theme of that name lives: the bundle holding the theme class, then the main
// bundle (each at its top level and in its "Themes" folder, where the bundled themes are), then
// Documents/Themes. The last is the answer when nothing exists, so the caller finds no folder.
std::string folderOfThemeNamed(std::string_view name) {
  for (const Ref<NSBundle>& bundle : {NSBundle::bundleForClass(BBHTheme::staticClass()), NSBundle::mainBundle()}) {
    for (std::string_view directory : {std::string_view(), std::string_view("Themes")}) {
      Ref<NSString> path = bundle->pathForResourceOfTypeInDirectory(name, kThemeExtension, directory);
      if (path && isFolder(path->utf8())) return path->utf8();
    }
  }
  return ApplicationHome::documentsPath() + "/Themes/" + std::string(name) + "." + kThemeExtension;
}

int32_t integerSetting(const Ref<NSDictionary>& settings, std::string_view key) {
  Ref<NSNumber> number = settings ? castRef<NSNumber>(settings->objectForKey(key)) : nullptr;
  return number ? number->intValue() : 0;
}

}  // namespace

// The folders of the themes made so far for one chain, by their real paths.
class BBHTheme::Chain {
 public:
  // False when the folder is in the chain already.
  bool enter(const std::string& folder) {
    std::error_code ignored;
    return folders_.insert(std::filesystem::weakly_canonical(folder, ignored).string()).second;
  }

 private:
  std::unordered_set<std::string> folders_;
};

// ---- making themes

Ref<BBHTheme> BBHTheme::defaultTheme() { return createWithContentsOfDirectory(defaultThemeFolder()); }

Ref<BBHTheme> BBHTheme::createWithContentsOfDirectory(const std::string& folder) {
  Chain chain;
  return createInChain(folder, chain);
}

Ref<BBHTheme> BBHTheme::createInChain(const std::string& folder, Chain& chain) {
  if (!isFolder(folder) || !chain.enter(folder)) return nullptr;
  Ref<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(folder + "/Info.plist");
  if (!info) {
    NSLog("warning: %@ does not contain an Info.plist. trying to support it anyway but it should be fixed", folder);
    info = NSDictionary::dictionary();
  }

  auto theme = makeRef<BBHTheme>();
  theme->themePath_ = NSString::stringWithUTF8String(folder);
  if (Ref<NSString> parent = castRef<NSString>(info->objectForKey(kParentThemeKey))) {
    if (!isSafeName(parent->utf8())) {
      NSLog("warning: %@ names the parent theme \"%@\", which is not a theme name", folder, parent);
    } else {
      std::string parentFolder = folderOfThemeNamed(parent->utf8());
      if (isFolder(parentFolder) && !(theme->parentTheme_ = createInChain(parentFolder, chain))) {
        NSLog("warning: %@ names the parent theme %@, which is already in its chain", folder, parent);
      }
    }
  }
  theme->uniqueID_ = theme->themePath_->lastPathComponent()->stringByDeletingPathExtension();
  Ref<NSString> title = castRef<NSString>(info->objectForKey(kBBHDownloadableItemTitleKey));
  theme->title_ = title ? title : theme->uniqueID_;
  return theme;
}

// ---- resources

bool BBHTheme::isSafeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string BBHTheme::bundleThemesFolder() { return NSBundle::mainBundle()->resourcePath() + "/Themes"; }

std::string BBHTheme::defaultThemeFolder() {
  return bundleThemesFolder() + "/" + NSString::stringWithFormat("%@.bbhTheme", kDefaultThemeName)->utf8();
}

Ref<NSString> BBHTheme::pathForResource(std::string_view name) const {
  if (!isSafeName(name)) return nullptr;
  for (const BBHTheme* theme = this; theme; theme = theme->parentTheme_.get()) {
    Ref<NSString> path = theme->themePath_->stringByAppendingPathComponent(name);
    if (isFile(path->utf8())) return path;
  }
  return nullptr;
}

// ---- the loading background

Ref<NSString> BBHTheme::defaultBackgroundPathWithSettings(const Ref<NSDictionary>& settings) const {
  const std::string defaultFolder = defaultThemeFolder();
  const std::string& folder = themePath_->utf8();
  auto firstFile = [](std::initializer_list<std::string> paths) -> std::string {
    for (const std::string& path : paths) {
      if (isFile(path)) return path;
    }
    return {};
  };

  Ref<NSNumber> live = settings ? castRef<NSNumber>(settings->objectForKey(kBBHGameLiveEnabled)) : nullptr;
  Ref<NSString> challenge = settings ? castRef<NSString>(settings->objectForKey(kBBHGameChallengeId)) : nullptr;
  std::string chosen;
  if (live && live->boolValue()) {
    chosen = firstFile({defaultFolder + "/background-live.jpg"});
  } else if (challenge && challenge->length() > 0) {
    chosen = firstFile({folder + "/background.jpg", defaultFolder + "/background.jpg"});
  } else if (integerSetting(settings, kBBHGameNumberOfPlayers) == 2) {
    chosen = firstFile({defaultFolder + "/background-2p.jpg"});
  } else if (integerSetting(settings, kBBHGameDifficultyLevel) == 0) {
    chosen = firstFile({folder + "/background-kids.jpg", defaultFolder + "/background-kids.jpg"});
  }
  if (chosen.empty()) chosen = firstFile({folder + "/background.jpg", defaultFolder + "/background.jpg"});
  return chosen.empty() ? nullptr : NSString::stringWithUTF8String(chosen);
}

Ref<UIImage> BBHTheme::defaultBackgroundWithSettings(const Ref<NSDictionary>& settings) const {
  Ref<NSString> path = defaultBackgroundPathWithSettings(settings);
  return path ? UIImage::imageWithContentsOfFile(path->utf8()) : nullptr;
}

BOPBOP_REGISTER(BBHTheme) {
  cls.property<&BBHTheme::uniqueID>("uniqueID");
  cls.property<&BBHTheme::title>("title");
  cls.property<&BBHTheme::themePath>("themePath");
  cls.property<&BBHTheme::version, &BBHTheme::setVersion>("version");
  cls.property<&BBHTheme::parentTheme>("parentTheme");
  cls.method("pathForResource:",
             [](BBHTheme* self, Ref<NSString> name) { return name ? self->pathForResource(name->utf8()) : nullptr; });
}
