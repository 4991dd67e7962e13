#pragma once
// The play mode from its command line: options, song, level and input script checked first (a
// clear message and exit status 2 for any fault), then the game headless or in a window.

#include <string>
#include <vector>

int runPlayMode(const std::vector<std::string>& arguments);
