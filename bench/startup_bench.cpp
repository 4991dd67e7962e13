// Process start of the project's programs: each is started and waited for, running nothing (a
// test program with an empty filter, a tool without arguments, the game asked for its help).
// BOPBOP_BENCH_BIN_DIR points it at another build's programs, to compare two builds in one run.
// Real time decides the iterations: this process only waits.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

void startAndWait(benchmark::State& state, const std::string& program, std::vector<std::string> arguments) {
  const char* folder = getenv("BOPBOP_BENCH_BIN_DIR");
  std::string path = std::string(folder ? folder : BOPBOP_BIN_DIR) + "/" + program;
  arguments.insert(arguments.begin(), path);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError(("cannot start " + path).c_str());
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
}

struct Program {
  const char* name;  // the benchmark's
  const char* file;
  std::vector<std::string> arguments;
};

// Every test program, running no test.
const Program kTestPrograms[] = {
    {"runtime", "platform_runtime_tests", {}},    {"foundation", "platform_foundation_tests", {}},
    {"graphics", "platform_graphics_tests", {}},  {"sdl", "platform_sdl_tests", {}},
    {"audio", "platform_audio_tests", {}},        {"gl", "platform_gl_tests", {}},
    {"ui", "platform_ui_tests", {}},              {"platform_net", "platform_net_tests", {}},
    {"testing", "bopbop_testing_tests", {}},      {"ring_buffer_tsan", "ring_buffer_tsan_tests", {}},
    {"scene", "scene_tests", {}},                 {"songs", "songs_tests", {}},
    {"gameplay", "gameplay_tests", {}},           {"net", "net_tests", {}},
    {"social", "social_tests", {}},               {"app_play", "app_play_tests", {}},
    {"app_shell", "app_shell_tests", {}},         {"tools_dump", "tools_dump_tests", {}},
    {"tools_songpack", "tools_songpack_tests", {}},
};

// Every tool asked for nothing, which prints its usage; the game asked for its help.
const Program kTools[] = {
    {"dump", "bopbop-dump", {}},   {"songpack", "bopbop-songpack", {}}, {"artwork", "bopbop-artwork", {}},
    {"score", "bopbop-score", {}}, {"numbers", "bopbop-numbers", {}},   {"bopbop", "bopbop", {"--help"}},
};

[[maybe_unused]] const bool registered = [] {
  for (const Program& program : kTestPrograms) {
    benchmark::RegisterBenchmark((std::string("BM_TestProgramStart/") + program.name).c_str(),
                                 [&program](benchmark::State& state) {
                                   std::vector<std::string> arguments = program.arguments;
                                   arguments.push_back("--gtest_filter=-*");
                                   startAndWait(state, program.file, std::move(arguments));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const Program& program : kTools) {
    benchmark::RegisterBenchmark((std::string("BM_ToolStart/") + program.name).c_str(),
                                 [&program](benchmark::State& state) { startAndWait(state, program.file, program.arguments); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
