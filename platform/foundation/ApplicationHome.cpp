/*
 * Builds each folder's path from environment variables: BOPBOP_HOME is the root when set,
 * otherwise an XDG variable decides, and after that HOME. Every public path then goes through one
 * helper that makes the folder.
 */
#include "platform/foundation/ApplicationHome.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so it falls through to the next choice instead of giving a
  // path at the root.
  return value && *value ? value : "";
}

// $XDG_<kind>_HOME, else the user's home with the XDG default below it.
std::string xdgFolder(const char* variable, const char* fallback) {
  std::string folder = environment(variable);
  if (folder.empty()) {
    std::string home = environment("HOME");
    // Without HOME the folders go below /tmp, for example /tmp/.cache/bopbop.
    folder = (home.empty() ? std::string("/tmp") : home) + "/" + fallback;
  }
  return folder + "/bopbop";
}

std::string made(std::string path) {
  std::error_code ignored;
  // A failure is not reported here: the path is returned all the same, and whoever opens a file in
  // it meets the error.
  std::filesystem::create_directories(path, ignored);
  return path;
}

std::string sandbox() { return environment("BOPBOP_HOME"); }

}  // namespace

std::string ApplicationHome::homePath() {
  std::string home = sandbox();
  return made(home.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : home);
}

std::string ApplicationHome::documentsPath() {
  std::string home = sandbox();
  return made((home.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : home) + "/Documents");
}

std::string ApplicationHome::cachesPath() {
  std::string home = sandbox();
  return made(home.empty() ? xdgFolder("XDG_CACHE_HOME", ".cache") : home + "/Library/Caches");
}

std::string ApplicationHome::libraryPath() {
  std::string home = sandbox();
  return made(home.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : home + "/Library");
}

// Goes through libraryPath, so it follows the same choice of root.
std::string ApplicationHome::preferencesPath() { return made(libraryPath() + "/Preferences"); }

std::string ApplicationHome::temporaryPath() {
  std::string home = sandbox();
  return made((home.empty() ? xdgFolder("XDG_CACHE_HOME", ".cache") : home) + "/tmp");
}
