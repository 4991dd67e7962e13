#pragma once
// Where the application keeps its files. With BOPBOP_HOME set (tests always set it to a fresh
// folder) everything lies inside it, laid out like the device's sandbox: Documents,
// Library/Caches, Library/Preferences and tmp. Otherwise the XDG folders: documents and
// preferences under $XDG_DATA_HOME/bopbop (~/.local/share/bopbop), caches and the temporary
// folder under $XDG_CACHE_HOME/bopbop (~/.cache/bopbop).
//
// The environment is read on every call, so a test that changes BOPBOP_HOME moves the home at
// once. Each folder is made, with its parents, when it is asked for.

#include <string>

class ApplicationHome {
 public:
  static std::string homePath();
  static std::string documentsPath();
  static std::string cachesPath();
  static std::string libraryPath();  // holds Preferences
  static std::string preferencesPath();
  static std::string temporaryPath();
};
