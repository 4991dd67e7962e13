#pragma once
// Whether this process has a library mapped whose file name contains `name`: for tests that
// check a heavy library is loaded only once it is needed (run them in a fresh process).

#include <fstream>
#include <string>
#include <string_view>

inline bool isLibraryMapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}
