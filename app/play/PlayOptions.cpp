/*
 * Turns the words after the program's name into a PlayOptions, starting from the struct's defaults
 * and overwriting only what the words name. parsePlayOptions walks the list once, and a number is
 * accepted only if its whole text can be read. The first fault stops the walk and its message goes
 * back in the result's error, so a caller must look at error before it uses the options. The usage
 * text repeats limits and defaults by hand and has to change with them.
 */
#include "app/play/PlayOptions.h"

#include <charconv>
#include <limits>

#include "app/play/NumberText.h"

namespace {

// The error messages below spell out 4 and 8 as text, so these limits and those texts change
// together.
constexpr int kHighestLevel = 4;
constexpr int kLargestScale = 8;

// Takes the text only if from_chars uses it up to the end: "2x" reads 2 but stops at the x and is
// refused. A leading space or plus sign is refused too, and out keeps its old value on failure.
bool readInt(const std::string& text, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// Each turn reads one part between commas, so "1.5,20,3" gives three times in the order written.
// An empty part, as in "1,,2", fails in readNumberText; the times before it are then already in
// out.
bool readTimes(const std::string& list, std::vector<double>& out) {
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    double seconds = 0;
    if (!readNumberText(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0,
                        std::numeric_limits<double>::max(), seconds)) {
      return false;
    }
    out.push_back(seconds);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::string playUsage() {
  return "usage: bopbop [options]\n"
         "The play mode: plays a song of the library, in a window when there is a display, else\n"
         "headless. With a display and no option at all, the application starts instead (below).\n"
         "\n"
         "  --song ID            the song's id (default paperlanterns, the bundled song)\n"
         "  --level N            0 kids, 1 Easy, 2 Medium, 3 Hard, 4 Extreme (default: the song's first)\n"
         "  --players N          1, or 2 people on one device (player 1 below the middle band, 2 above)\n"
         "  --headless           no window: virtual clock, silent audio, input from the script\n"
         "  --input FILE|none    the input script; without it every note is played perfectly,\n"
         "                       'none' plays nothing\n"
         "  --screenshot T[,T..] PNG screenshots at these song seconds (screenshot-T.png, T as %.3f)\n"
         "  --screenshot-dir DIR where screenshots go (default the current folder)\n"
         "  --seed N             the random seed of the game (default 1)\n"
         "  --scale N            the window is N times 320 x 480 (default 1)\n"
         "  --help               this text\n"
         "  --version            the build's version and script-engine check\n"
         "\n"
         "In the window: click or touch the notes at the hit line; hold held notes; the keys\n"
         "Left, Right and Up (or Space) shake the device; a touch in the top band pauses.\n"
         "\n"
         "Input script: one action a line, '#' starts a comment; times in song seconds:\n"
         "  T tap X Y            a finger down and up at the point (screen points, 320 x 480)\n"
         "  T hold X Y SECONDS   a finger down at the point, up SECONDS later\n"
         "  T shake left|right|up\n"
         "\n"
         "When the song ends one line per player is printed:\n"
         "  player P: score S, best streak B, last streak L, multiplier M, hits H of N (F%), perfection R\n"
         "Exit status: 0 after a game, 2 for a bad command line, song, level or script, 1 when the\n"
         "screen cannot be made.\n";
}

PlayOptionsResult parsePlayOptions(const std::vector<std::string>& arguments) {
  PlayOptionsResult result;
  PlayOptions& options = result.options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Taking a value moves i on, so the loop's own step then passes over it, while name still
    // refers to the option. The next word is taken whatever it looks like, so "--screenshot -1"
    // fails on its number and not as an unknown option.
    auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
    auto fail = [&](const std::string& why) {
      result.error = why;
      return result;
    };
    if (name == "--help" || name == "-h") {
      // The walk goes on after this, so a fault later on the line still sets error.
      options.help = true;
    } else if (name == "--headless") {
      options.headless = true;
    } else if (name == "--song") {
      const std::string* id = value();
      if (!id || id->empty()) return fail("--song needs a song id");
      options.songId = *id;
    } else if (name == "--level") {
      const std::string* text = value();
      // The number goes through a local because options.level is an optional, which readInt cannot
      // fill.
      int level = 0;
      if (!text || !readInt(*text, 0, kHighestLevel, level)) return fail("--level needs a number from 0 to 4");
      options.level = level;
    } else if (name == "--players") {
      const std::string* text = value();
      if (!text || !readInt(*text, 1, 2, options.players)) return fail("--players needs 1 or 2");
    } else if (name == "--input") {
      const std::string* file = value();
      if (!file || file->empty()) return fail("--input needs a script file or 'none'");
      options.input = *file;
    } else if (name == "--screenshot") {
      const std::string* list = value();
      // Times are appended, so a second --screenshot adds to the first.
      if (!list || !readTimes(*list, options.screenshotTimes)) {
        return fail("--screenshot needs song times in seconds, separated by commas");
      }
    } else if (name == "--screenshot-dir") {
      const std::string* folder = value();
      if (!folder || folder->empty()) return fail("--screenshot-dir needs a folder");
      options.screenshotFolder = *folder;
    } else if (name == "--seed") {
      const std::string* text = value();
      uint32_t seed = 0;
      // Read here and not with readInt, because 4294967295 does not fit an int. For an unsigned
      // type from_chars refuses a minus sign, and 4294967296 gives an out-of-range error. A
      // missing value is turned into an error of the same kind.
      const auto [end, error] = text ? std::from_chars(text->data(), text->data() + text->size(), seed)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
      if (!text || error != std::errc() || end != text->data() + text->size()) {
        return fail("--seed needs a whole number from 0 to 4294967295");
      }
      options.seed = seed;
    } else if (name == "--scale") {
      const std::string* text = value();
      if (!text || !readInt(*text, 1, kLargestScale, options.scale)) return fail("--scale needs a whole number from 1 to 8");
    } else {
      return fail("unknown option " + name);
    }
  }
  return result;
}
