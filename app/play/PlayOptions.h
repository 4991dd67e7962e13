#pragma once
// The play mode's command line: which song and level, how many players, headless or in a window,
// where the input comes from, when to take screenshots, the random seed and the window's scale.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayOptions {
  std::string songId = "paperlanterns";
  std::optional<int> level;  // none: the song's first level
  int players = 1;
  bool headless = false;
  // Empty: every note played perfectly; "none": nothing played; else a script file.
  std::string input;
  std::vector<double> screenshotTimes;
  std::string screenshotFolder = ".";
  uint32_t seed = 1;
  int scale = 1;
  bool help = false;
};

struct PlayOptionsResult {
  PlayOptions options;
  std::string error;  // empty when the command line was understood
};

PlayOptionsResult parsePlayOptions(const std::vector<std::string>& arguments);
// What --help prints.
std::string playUsage();
