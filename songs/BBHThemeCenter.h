#pragma once
// The holder of the theme selected for the running game: the game's setup selects it, and the
// script loader, shaders and sound entities look their resources up through it.
//
// The shared centre and the current one are made on first use on the main thread; tests start
// afresh with resetSharedCenters.

#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHTheme.h"

class UIImage;

// Posted with the class as object when the current centre changes, and with the centre as
// object when its folder changes.
inline constexpr char kBBHThemeDidChangeNotificationName[] = "kBBHThemeDidChangeNotificationName";

class BBHThemeCenter : public NSObject {
  BOPBOP_CLASS(BBHThemeCenter, NSObject)

  // themeRoot is the bundle's resource folder; filenameLookup the bundle's "default_theme.plist".
  BBHThemeCenter();

  static Ref<BBHThemeCenter> defaultCenter();
  static void setCurrentCenter(const Ref<BBHThemeCenter>& center);
  // The centre set last, else the shared one.
  static Ref<BBHThemeCenter> currentCenter();
  static void resetSharedCenters();

  void selectTheme(const Ref<BBHTheme>& theme);
  // The selected theme's lookup along its chain; nil before a theme is selected.
  Ref<NSString> pathForResource(std::string_view name) const;

  void setThemeFromFolder(const std::string& folder);
  // The loading background of the bundled theme of that name (BBHPlatter for nil or empty);
  // nil when the bundle has no such theme.
  Ref<UIImage> defaultBackgroundForThemeWithSettings(const Ref<NSString>& name,
                                                     const Ref<NSDictionary>& settings) const;

  const Ref<BBHTheme>& theme() const noexcept { return theme_; }
  const Ref<NSString>& themeRoot() const noexcept { return themeRoot_; }
  const Ref<NSDictionary>& filenameLookup() const noexcept { return filenameLookup_; }
  const Ref<NSMutableDictionary>& imageCache() const noexcept { return imageCache_; }

 private:
  Ref<BBHTheme> theme_;
  Ref<NSString> themeRoot_;
  Ref<NSDictionary> filenameLookup_;
  Ref<NSMutableDictionary> imageCache_;
};
