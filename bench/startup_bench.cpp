// Process start of the project's programs: each is started and waited for, running nothing
// (a test program with an empty filter, a tool asked for its usage). BOPBOP_BENCH_BIN_DIR
// points it at another build's programs, to compare two builds in one run.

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

void BM_TestProgramStart(benchmark::State& state, const char* program) {
  startAndWait(state, program, {"--gtest_filter=-*"});
}
BENCHMARK_CAPTURE(BM_TestProgramStart, runtime, "platform_runtime_tests")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TestProgramStart, graphics, "platform_graphics_tests")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TestProgramStart, audio, "platform_audio_tests")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TestProgramStart, scene, "scene_tests")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TestProgramStart, songs, "songs_tests")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TestProgramStart, gameplay, "gameplay_tests")->Unit(benchmark::kMillisecond);

void BM_ToolStart(benchmark::State& state, const char* program) { startAndWait(state, program, {"--help"}); }
BENCHMARK_CAPTURE(BM_ToolStart, dump, "bopbop-dump")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToolStart, songpack, "bopbop-songpack")->Unit(benchmark::kMillisecond);

}  // namespace
