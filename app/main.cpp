// Process entry of the game: the application, the play mode, or the build's version check.
//
// The application runs with --app or --url, and when there is a display and no option at all:
// then it opens the bundled song, and a person plays it through the application's own game road.
// Any other command line is the play mode's (headless by default without a display, its input
// from a script).

#include <cstdio>
#include <string>
#include <vector>

#include "app/play/PlayMain.h"
#include "app/play/PlayOptions.h"
#include "app/shell/RunApplication.h"
#include "platform/ui/UIApplicationMain.h"
#include "songs/LuaCore/luaSelfCheck.h"

namespace {

constexpr char kBundledSong[] = "paperlanterns";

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

bool has(const std::vector<std::string>& arguments, const char* option) {
  for (const std::string& argument : arguments) {
    if (argument == option) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--version") return printVersion();
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs((playUsage() + "\n" + applicationUsage()).c_str(), stdout);
    return 0;
  }
  if (arguments.empty() && UIDisplayIsAvailable()) return runApplication({"--song", kBundledSong});
  if (!arguments.empty() && arguments[0] == "--app") {
    arguments.erase(arguments.begin());
    return runApplication(arguments);
  }
  if (has(arguments, "--url")) return runApplication(arguments);
  return runPlayMode(arguments);
}
