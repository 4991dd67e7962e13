#include "songs/BBHThemeCenter.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

Ref<BBHThemeCenter> sharedCenter;
Ref<BBHThemeCenter> chosenCenter;
// The bundle's "default_theme.plist", read once for every centre.
bool defaultLookupRead = false;
Ref<NSDictionary> defaultLookup;

const Ref<NSDictionary>& defaultFilenameLookup() {
  if (!defaultLookupRead) {
    defaultLookupRead = true;
    if (Ref<NSString> path = NSBundle::mainBundle()->pathForResourceOfType("default_theme", "plist")) {
      defaultLookup = PropertyListFile::dictionaryWithContentsOfFile(path->utf8());
    }
  }
  return defaultLookup;
}

}  // namespace

BBHThemeCenter::BBHThemeCenter()
    : themeRoot_(NSString::stringWithUTF8String(NSBundle::mainBundle()->resourcePath())),
      filenameLookup_(defaultFilenameLookup()),
      imageCache_(NSMutableDictionary::dictionary()) {}

// ---- shared centres

Ref<BBHThemeCenter> BBHThemeCenter::defaultCenter() {
  if (!sharedCenter) sharedCenter = makeRef<BBHThemeCenter>();
  return sharedCenter;
}

void BBHThemeCenter::setCurrentCenter(const Ref<BBHThemeCenter>& center) {
  if (center == chosenCenter) return;
  chosenCenter = center;
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kBBHThemeDidChangeNotificationName,
                                                                    id(staticClass()));
}

Ref<BBHThemeCenter> BBHThemeCenter::currentCenter() { return chosenCenter ? chosenCenter : defaultCenter(); }

void BBHThemeCenter::resetSharedCenters() {
  sharedCenter = nullptr;
  chosenCenter = nullptr;
  defaultLookupRead = false;
  defaultLookup = nullptr;
}

// ---- the selected theme

void BBHThemeCenter::selectTheme(const Ref<BBHTheme>& theme) { theme_ = theme; }

Ref<NSString> BBHThemeCenter::pathForResource(std::string_view name) const {
  return theme_ ? theme_->pathForResource(name) : nullptr;
}

void BBHThemeCenter::setThemeFromFolder(const std::string& folder) {
  themeRoot_ = NSString::stringWithUTF8String(folder);
  imageCache_ = NSMutableDictionary::dictionary();
  filenameLookup_ = PropertyListFile::dictionaryWithContentsOfFile(folder + "/theme.plist");
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kBBHThemeDidChangeNotificationName, id(this));
}

// ---- the loading background

Ref<UIImage> BBHThemeCenter::defaultBackgroundForThemeWithSettings(const Ref<NSString>& name,
                                                                   const Ref<NSDictionary>& settings) const {
  // Only names listed in the bundle's folder can match, so the name never reaches a path.
  std::string wanted = name && name->length() > 0 ? name->utf8() : "BBHPlatter";
  const std::string folder = BBHTheme::bundleThemesFolder();
  Ref<NSArray> entries = NSFileManager::defaultManager()->contentsOfDirectoryAtPathError(folder);
  if (!entries) return nullptr;
  for (const id& entry : *entries) {
    Ref<NSString> file = castRef<NSString>(entry);
    if (!file || file->pathExtension()->utf8() != "bbhTheme") continue;
    if (file->stringByDeletingPathExtension()->utf8() != wanted) continue;
    Ref<BBHTheme> theme = BBHTheme::createWithContentsOfDirectory(folder + "/" + file->utf8());
    return theme ? theme->defaultBackgroundWithSettings(settings) : nullptr;
  }
  return nullptr;
}

BOPBOP_REGISTER(BBHThemeCenter) {
  cls.classMethod<&BBHThemeCenter::defaultCenter>("defaultCenter");
  cls.classMethod<&BBHThemeCenter::currentCenter>("currentCenter");
  cls.property<&BBHThemeCenter::theme>("theme");
  cls.property<&BBHThemeCenter::themeRoot>("themeRoot");
  cls.method("pathForResource:", [](BBHThemeCenter* self, Ref<NSString> name) {
    return name ? self->pathForResource(name->utf8()) : nullptr;
  });
}
