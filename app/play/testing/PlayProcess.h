#pragma once
// For the play tests: the real program run as a child process (one game per process) in a fresh
// home, headless, with the source tree's resources; its exit status, output and results.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/TemporaryHome.h"

// One results line.
struct PlayerResult {
  int score = 0, bestStreak = 0, lastStreak = 0, multiplier = 0, hits = 0, notes = 0, perfection = 0;
  double percentage = 0;
};

struct PlayRun {
  int status = -1;
  std::string out, err;
  std::vector<PlayerResult> players;
};

inline std::string sourceFolder() {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  return source ? source : ".";
}

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::vector<PlayerResult> parseResults(const std::string& out) {
  std::vector<PlayerResult> results;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    PlayerResult r;
    int number = 0;
    if (std::sscanf(line.c_str(),
                    "player %d: score %d, best streak %d, last streak %d, multiplier %d, hits %d of %d (%lf%%), "
                    "perfection %d",
                    &number, &r.score, &r.bestStreak, &r.lastStreak, &r.multiplier, &r.hits, &r.notes, &r.percentage,
                    &r.perfection) == 9) {
      results.push_back(r);
    }
  }
  return results;
}

inline constexpr unsigned kLongestGame = 240;

// A game under way in a child process, its output going to files in its home.
struct PlayProcess {
  pid_t child = -1;
  std::filesystem::path out, err;
};

// Starts the program with the arguments in `home`, without a display; several may run at once,
// each in a home of its own.
inline PlayProcess startPlay(const TemporaryHome& home, const std::vector<std::string>& arguments) {
  PlayProcess process{-1, std::filesystem::path(home.path()) / "out.txt", std::filesystem::path(home.path()) / "err.txt"};
  std::vector<std::string> words{BOPBOP_PROGRAM, "--headless"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string resources = sourceFolder() + "/resources";

  process.child = ::fork();
  if (process.child == 0) {
    const int outFile = ::open(process.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = ::open(process.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFile < 0 || errFile < 0) ::_exit(127);
    ::dup2(outFile, 1);
    ::dup2(errFile, 2);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("BOPBOP_HOME", home.path().c_str(), 1);
    ::setenv("BOPBOP_RESOURCES", resources.c_str(), 1);
    // Under the sanitizers the game's own objects are leak-checked in process by the game tests;
    // the leak check at a whole program's exit, with the renderer's threads, now and then crashes
    // its own tracer.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::alarm(kLongestGame);  // a game that never ends is a failure, not a hung suite
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return process;
}

// Waits for the game to end.
inline PlayRun finishPlay(const PlayProcess& process) {
  PlayRun run;
  int status = 0;
  if (process.child > 0 && ::waitpid(process.child, &status, 0) == process.child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = readText(process.out);
  run.err = readText(process.err);
  run.players = parseResults(run.out);
  return run;
}

inline PlayRun runPlay(const TemporaryHome& home, const std::vector<std::string>& arguments) {
  return finishPlay(startPlay(home, arguments));
}
