#pragma once
// One theme folder ("<name>.bbhTheme"): the theme script "theme.cfg", backgrounds, textures and
// sounds, and a parent theme (Info.plist "parentTheme") whose resources fill in what this one
// lacks, and so on up the chain.
//
// Theme names, "parentTheme" values and resource names come from packages and scripts, so they
// are single file names (isSafeName): nothing they name leaves the theme folders. A parent that
// is already in the chain ends it, so a cycle of parents is harmless.

#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "scene/BBHAttributedObject.h"

class UIImage;

class BBHTheme : public BBHAttributedObject {
  BOPBOP_CLASS(BBHTheme, BBHAttributedObject)

  // The bundled BBHPlatter theme, from the bundle's "Themes" folder.
  static Ref<BBHTheme> defaultTheme();
  // initWithContentsOfDirectory: nil when there is no folder at the path.
  static Ref<BBHTheme> createWithContentsOfDirectory(const std::string& folder);

  // The first folder along the chain (this theme, its parent, ...) holding a file of that name;
  // nil when none does or when the name is not a single file name.
  Ref<NSString> pathForResource(std::string_view name) const;

  // The loading shield's background for a game of these settings (the game-settings keys).
  Ref<UIImage> defaultBackgroundWithSettings(const Ref<NSDictionary>& settings) const;
  // The file that image is read from; nil when neither this nor the default theme has one.
  Ref<NSString> defaultBackgroundPathWithSettings(const Ref<NSDictionary>& settings) const;

  // A name that stays inside the folder it is joined to: not empty, no "/", not "." or "..".
  static bool isSafeName(std::string_view name);
  // The bundle's folder of themes and the default theme's folder in it.
  static std::string bundleThemesFolder();
  static std::string defaultThemeFolder();

  const Ref<NSString>& uniqueID() const noexcept { return uniqueID_; }
  const Ref<NSString>& title() const noexcept { return title_; }
  const Ref<NSString>& themePath() const noexcept { return themePath_; }
  int32_t version() const noexcept { return version_; }
  void setVersion(int32_t version) noexcept { version_ = version; }
  const Ref<BBHTheme>& parentTheme() const noexcept { return parentTheme_; }

 private:
  class Chain;
  static Ref<BBHTheme> createInChain(const std::string& folder, Chain& chain);

  Ref<NSString> uniqueID_;
  Ref<NSString> title_;
  Ref<NSString> themePath_;
  int32_t version_ = 0;
  Ref<BBHTheme> parentTheme_;
};
