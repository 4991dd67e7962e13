/*
 * Reads "key = value" text line by line into a SongMetadata and stops at the first mistake.
 * parse() trims and splits each line, then looks the key up in a table of setters, each of which
 * checks and stores one field. Keys starting with "levelTheme." are handled apart, since the level
 * is part of the key. A setter answers with the kind of value it expected, and parse() adds the
 * key and line number. parseFile() only loads the text and hands it on.
 */
#include "tools/songpack/SongMetadata.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Carriage returns count as blanks, so files with Windows line ends read the same. Text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::optional<int64_t> parseInteger(std::string_view word) {
  int64_t value = 0;
  auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "7x" is refused as well as "two". A number too large for 64
  // bits sets `failure`.
  if (failure != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<int> parseLevel(std::string_view word) {
  std::optional<int64_t> level = parseInteger(word);
  if (!level || *level < 0 || *level > 4) return std::nullopt;
  return int(*level);
}

// Splits at white space: "3 4" gives {3, 4}. One bad word refuses the whole list, as does having
// no words; order and repeats are kept.
std::optional<std::vector<int>> parseLevels(std::string_view text) {
  std::vector<int> levels;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    std::optional<int> level = parseLevel(word);
    if (!level) return std::nullopt;
    levels.push_back(*level);
  }
  if (levels.empty()) return std::nullopt;
  return levels;
}

// Stores a value; answers what was wrong with it, or nothing.
using Setter = std::function<std::optional<std::string>(SongMetadata&, std::string_view)>;

Setter text(std::optional<std::string> SongMetadata::*field) {
  // Captures the member pointer by value, so the setter works on whichever metadata object it is
  // given later.
  return [field](SongMetadata& metadata, std::string_view value) -> std::optional<std::string> {
    metadata.*field = std::string(value);
    return std::nullopt;
  };
}

Setter levels(std::vector<int> SongMetadata::*field) {
  return [field](SongMetadata& metadata, std::string_view value) -> std::optional<std::string> {
    std::optional<std::vector<int>> parsed = parseLevels(value);
    if (!parsed) return "a list of levels 0 to 4";
    metadata.*field = *parsed;
    return std::nullopt;
  };
}

// Built on the first call and kept. The transparent std::less<> lets find() take a string_view
// without making a string.
const std::map<std::string, Setter, std::less<>>& setters() {
  static const std::map<std::string, Setter, std::less<>> kSetters = {
      {"title", text(&SongMetadata::title)},
      {"artist", text(&SongMetadata::artist)},
      {"genre", text(&SongMetadata::genre)},
      {"themeName", text(&SongMetadata::themeName)},
      {"iTunesLink", text(&SongMetadata::iTunesLink)},
      {"bandLink", text(&SongMetadata::bandLink)},
      {"bossLevels", levels(&SongMetadata::bossLevels)},
      {"lockedLevels", levels(&SongMetadata::lockedLevels)},
      {"version",
       [](SongMetadata& metadata, std::string_view value) -> std::optional<std::string> {
         // Failure leaves the field empty, but parse() then gives up the whole result.
         metadata.version = parseInteger(value);
         if (!metadata.version) return "an integer";
         return std::nullopt;
       }},
      {"locked",
       [](SongMetadata& metadata, std::string_view value) -> std::optional<std::string> {
         if (value != "yes" && value != "no") return "yes or no";
         metadata.locked = value == "yes";
         return std::nullopt;
       }},
  };
  return kSetters;
}

}  // namespace

std::optional<SongMetadata> SongMetadata::parse(std::string_view text, std::string* error) {
  SongMetadata metadata;
  int number = 0;
  // Reads `number` by reference, so the message names the line being parsed at the time of the
  // call.
  auto fail = [&](const std::string& what) -> std::optional<SongMetadata> {
    if (error) *error = "line " + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Without a newline `end` is npos and the view takes all the rest, so a last line needs no
    // line end.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++number;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first "=" splits the line, so a link may contain more of them.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected key = value");
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (value.empty()) return fail(std::string(key) + " has no value");
    if (key.starts_with("levelTheme.")) {
      // 11 is the length of "levelTheme.": "levelTheme.2" leaves "2".
      std::optional<int> level = parseLevel(key.substr(11));
      if (!level) return fail(std::string(key) + ": levelTheme.N takes a level 0 to 4");
      // A repeated key replaces the earlier value here, as it does in the setters.
      metadata.levelThemes[*level] = std::string(value);
      continue;
    }
    auto setter = setters().find(key);
    if (setter == setters().end()) return fail("unknown key \"" + std::string(key) + "\"");
    if (std::optional<std::string> wrong = setter->second(metadata, value))
      return fail(std::string(key) + " takes " + *wrong);
  }
  return metadata;
}

std::optional<SongMetadata> SongMetadata::parseFile(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  return parse(contents.str(), error);
}
