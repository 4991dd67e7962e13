/*
 * Everything here goes through the shared theme center: chooseTheme puts a theme there, makeHost
 * reads its trust level and name from it, and run reads its script from it. They therefore belong
 * in that order, with no other theme selected in between, or a script could run in a host made for
 * another theme.
 */
#include "gameplay/BBHGameScript.h"

#include <string>

#include "platform/foundation/FileData.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "scene/BBHShader.h"
#include "songs/BBHTheme.h"
#include "songs/BBHThemeCenter.h"

namespace {

// The slash test keeps siblings out: for the folder "/a/themes", "/a/themes/x" is inside, while
// "/a/themes2/x" and the folder itself are not.
bool isInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A part that cannot be read is logged and left out.
std::string textOfFile(const Ref<NSString>& path) {
  return path ? FileData::textWithContentsOfFile(path->utf8()).value_or("") : std::string();
}

}  // namespace

void BBHGameScript::chooseTheme(const Ref<BBHTrack>& track, int32_t level, bool twoPeople, bool live) {
  const bool useDefault =
      (level == 0 && track && track->isBossTrackForDifficultyLevel(NSNumber::numberWithInt(1))) || twoPeople || live;
  Ref<BBHTheme> theme = useDefault || !track ? nullptr : track->themeForDifficultyLevel(NSNumber::numberWithInt(level));
  if (!theme) theme = BBHTheme::defaultTheme();
  BBHThemeCenter::currentCenter()->selectTheme(theme);
}

Ref<BBHLuaContext> BBHGameScript::makeHost(const id& game) {
  const Ref<BBHTheme>& theme = BBHThemeCenter::currentCenter()->theme();
  // Without a theme the host gets the downloaded level.
  const bool bundled = theme && isInside(theme->themePath()->utf8(), BBHTheme::bundleThemesFolder());
  const Ref<BBHLuaContext> host = BBHLuaContext::context(bundled ? LuaTrust::Bundle : LuaTrust::Downloaded);
  if (theme && theme->uniqueID()) host->setScriptName(theme->uniqueID()->utf8());  // for the stop log
  host->setValueForKey(game, "game");
  return host;
}

Ref<NSString> BBHGameScript::run(BBHLuaContext& host, int32_t level) {
  // Comes before the entry functions, which may already use the constants.
  BBHShader::exposeFunctionalityToLuaContext(id(&host));
  std::string text = textOfFile(NSBundle::mainBundle()->pathForResourceOfType("game_defaults", "cfg"));
  text += textOfFile(BBHThemeCenter::currentCenter()->pathForResource("theme.cfg"));
  // Taken before the text is moved into the host.
  Ref<NSString> fingerprint = NSString::stringWithUTF8String(md5Hex(text));
  host.setCode(std::move(text));
  if (level == 0) host.runWithEntryFunction("setupKidsMode");
  host.runWithEntryFunction("setupGame");
  return fingerprint;
}
