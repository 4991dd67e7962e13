/*
 * Turns a command line into a plan and starts the game with it. The steps run from options to
 * input script, song, level and screenshot folder, and the first fault prints one message and
 * returns before any game starts. The finished plan is moved to the headless or the window runner,
 * whose status becomes the result.
 */
#include "app/play/PlayMain.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/play/HeadlessRunner.h"
#include "app/play/PlayOptions.h"
#include "app/play/WindowRunner.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTrack.h"

namespace {

constexpr int kUsageError = 2;

// Returns the status as well as printing, so a check can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "bopbop: %s\n", message.c_str());
  return kUsageError;
}

// The levels the song's info lists, in its order.
std::vector<int> listedLevels(const BBHTrack& track) {
  // A song without a list gives an empty result, and entries that are not numbers are passed over.
  std::vector<int> levels;
  if (!track.difficultyLevels()) return levels;
  for (const id& level : *track.difficultyLevels()) {
    if (const auto* number = dynamic_cast<const NSNumber*>(level.get())) levels.push_back(number->intValue());
  }
  return levels;
}

// As "1 2 3 4".
std::string spaced(const std::vector<int>& levels) {
  std::string list;
  for (const int level : levels) list += (list.empty() ? "" : " ") + std::to_string(level);
  return list;
}

}  // namespace

int runPlayMode(const std::vector<std::string>& arguments) {
  const PlayOptionsResult parsed = parsePlayOptions(arguments);
  if (!parsed.error.empty()) return fail(parsed.error + " (bopbop --help lists the options)");
  const PlayOptions& options = parsed.options;
  if (options.help) {
    std::fputs(playUsage().c_str(), stdout);
    return 0;
  }

  PlayPlan plan;
  // Without a display the game is headless even if the option was not given, which also decides
  // the default input below.
  const bool headless = options.headless || !UIDisplayIsAvailable();
  // A script with no actions: nothing is touched and the notes go by. The word is taken before any
  // file is looked for, so a file called none needs a path such as ./none.
  if (options.input == "none") {
    plan.input = PlayPlan::Input::script;
  } else if (!options.input.empty()) {
    std::ifstream file(options.input, std::ios::binary);
    if (!file) return fail("cannot read the input script " + options.input);
    std::ostringstream text;
    text << file.rdbuf();
    InputScriptResult script = readInputScript(text.str());
    if (!script.error.empty()) return fail(options.input + ": " + script.error);
    plan.input = PlayPlan::Input::script;
    plan.script = std::move(script.actions);
  } else {
    plan.input = headless ? PlayPlan::Input::perfect : PlayPlan::Input::person;
  }

  plan.track = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(NSString::stringWithUTF8String(options.songId));
  if (!plan.track) return fail("no song with the id " + options.songId);
  const std::vector<int> levels = listedLevels(*plan.track);
  if (levels.empty()) return fail("the song " + options.songId + " has no levels");
  // The default is the first level listed, not the lowest: a list of 3 1 starts level 3. The
  // fallback is evaluated even when a level was given, so the check for an empty list must come
  // first.
  plan.level = options.level.value_or(levels.front());
  // Being listed is not enough, as a listed level can lack its chart; the track itself is asked.
  if (!plan.track->offersDifficultyLevel(plan.level)) {
    return fail("the song " + options.songId + " has no level " + std::to_string(plan.level) + " (it has " +
                spaced(levels) + ")");
  }
  plan.players = options.players;
  plan.seed = options.seed;
  plan.screenshotTimes = options.screenshotTimes;
  plan.screenshotFolder = options.screenshotFolder;
  // Checked before the game starts, and only when pictures are wanted, so a mistyped folder does
  // not cost a whole run.
  if (!plan.screenshotTimes.empty() && !std::filesystem::is_directory(plan.screenshotFolder)) {
    return fail("no folder " + plan.screenshotFolder + " for the screenshots");
  }
  return headless ? runHeadless(std::move(plan)) : runInWindow(std::move(plan), options.scale);
}
