#pragma once
// The game's theme and its script: the theme chosen for the game, the script host (bundled themes
// run trusted, every other theme as downloaded content) with its globals, and the script text,
// the bundle's "game_defaults.cfg" followed directly by the theme's "theme.cfg", its fingerprint
// and its entry functions.

#include <cstdint>

#include "platform/foundation/NSString.h"
#include "songs/BBHTrack.h"
#include "songs/LuaCore/BBHLuaContext.h"

struct BBHGameScript {
  // The default theme for the kids level of a song whose level 1 is a boss level, for two people
  // and for live games; else the song's theme for the level, or the default one without it.
  static void chooseTheme(const Ref<BBHTrack>& track, int32_t level, bool twoPeople, bool live);
  // A host for the selected theme's script, with the global "game".
  static Ref<BBHLuaContext> makeHost(const id& game);
  // Gives the host the shader constants, then runs the text's "setupKidsMode" (level 0 only) and
  // "setupGame", and answers the text's fingerprint.
  static Ref<NSString> run(BBHLuaContext& host, int32_t level);
};
