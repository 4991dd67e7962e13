#pragma once
// The author's description of a song package, read from a small text file of "key = value"
// lines (a line starting with "#" is a comment; a value may hold "#", as links do):
//
//   title = Paper Lanterns          artist = ...        genre = Electronic
//   version = 1                     locked = no         themeName = Retro
//   iTunesLink = https://...        bandLink = https://...
//   bossLevels = 3 4                lockedLevels = 4    levelTheme.2 = Retro
//
// Every key is optional; title and artist fall back to the chart's own markers. An unknown key
// is an error, so a misspelt one is not silently left out of the package.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SongMetadata {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> genre;
  std::optional<int64_t> version;
  std::optional<bool> locked;
  std::optional<std::string> themeName;
  std::optional<std::string> iTunesLink;
  std::optional<std::string> bandLink;
  std::vector<int> bossLevels;
  std::vector<int> lockedLevels;
  std::map<int, std::string> levelThemes;

  // The metadata, or nothing with `error` set to "line N: what is wrong".
  static std::optional<SongMetadata> parse(std::string_view text, std::string* error);
  static std::optional<SongMetadata> parseFile(const std::string& path, std::string* error);
};
