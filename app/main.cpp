// Process entry of the game: the play mode, or the build's version and script-engine check.

#include <cstdio>
#include <string>
#include <vector>

#include "app/play/PlayMain.h"
#include "songs/LuaCore/luaSelfCheck.h"

namespace {

int printVersion() {
  std::string check = luaSelfCheck();
  for (char& c : check) {
    if (c == '\n') c = ' ';
  }
  const bool single = check == "0.10000000149012 16777216 3";
  std::printf("bopbop %s\n", BOPBOP_VERSION);
  std::printf("script engine: %s (%s)\n", single ? "ok" : "WRONG NUMBER TYPE", check.c_str());
  return single ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--version") return printVersion();
  return runPlayMode(arguments);
}
