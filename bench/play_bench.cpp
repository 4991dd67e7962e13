// A whole headless game of the bundled song, played perfectly at its hardest level, as the play
// mode runs it. Counters:
//   heartbeat   CPU time (every thread: llvmpipe draws on its own) of each 1/30 s of the game
//               (update, render, input, compositing), averaged over the busiest 10 s of notes, as
//               a fraction of the 33.3 ms heartbeat
//   setup_ms    wall time from the launch to the first drawn frame
//   peak_MB     peak resident memory of the real program playing the whole game
//   game_s      the real program's wall time for the whole virtual-clock game

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "app/play/PlayDelegate.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHThemeCenter.h"

namespace {

constexpr int kHardestLevel = 4;
constexpr double kBusiestSpan = 10.0;

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// What the game's frames cost, measured from the play mode's own run.
struct Measures {
  double launched = 0, firstFrame = 0;
  std::vector<std::pair<double, double>> frames;  // (song time, CPU seconds)
  std::vector<double> noteStarts;
};
Measures& measures() {
  static Measures shared;
  return shared;
}

}  // namespace

// After the base launch its own timer fires right after each heartbeat and the scripted input:
// the CPU time between two fires is one whole 1/30 s of the game.
class PlayBenchDelegate : public PlayDelegate {
  BOPBOP_CLASS(PlayBenchDelegate, PlayDelegate)
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options) override {
    measures().launched = wallSeconds();
    if (!PlayDelegate::applicationDidFinishLaunchingWithOptions(application, options)) return false;
    for (const id& player : *controller()->game()->players()) {
      for (const id& tap : *static_cast<BBHGamePlayer&>(*player).taps()) {
        measures().noteStarts.push_back(static_cast<BBHTap&>(*tap).startTime());
      }
    }
    lastCPU_ = processSeconds();
    timer_ = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(BBHGameController::kHeartbeatInterval, true,
                                                                 [this](NSTimer*) { afterFrame(); });
    return true;
  }
  void applicationWillTerminate(UIApplication* application) override {
    if (timer_) timer_->invalidate();
    PlayDelegate::applicationWillTerminate(application);
  }

 private:
  void afterFrame() {
    const Ref<BBHGame> game = controller() ? controller()->game() : nullptr;
    if (!game) return;
    glFinish();
    if (measures().firstFrame == 0) measures().firstFrame = wallSeconds();
    const double cpu = processSeconds();
    measures().frames.emplace_back(game->gameTime(), cpu - lastCPU_);
    lastCPU_ = cpu;
  }

  double lastCPU_ = 0;
  Ref<NSTimer> timer_;
};

BOPBOP_REGISTER(PlayBenchDelegate) {}

namespace {

// The mean frame cost over the `span` seconds of song that hold the most notes.
double busiestFrameCost(const Measures& m, double span) {
  std::vector<double> starts = m.noteStarts;
  std::sort(starts.begin(), starts.end());
  double from = 0;
  size_t most = 0;
  for (size_t first = 0, last = 0; first < starts.size(); ++first) {
    while (last < starts.size() && starts[last] < starts[first] + span) ++last;
    if (last - first > most) most = last - first, from = starts[first];
  }
  double sum = 0;
  int count = 0;
  for (const auto& [time, cpu] : m.frames) {
    if (time >= from && time < from + span) sum += cpu, ++count;
  }
  return count ? sum / count : 0;
}

void WholeHeadlessGame(benchmark::State& state) {
  for (auto _ : state) {
    TemporaryHome home;
    {
      VirtualTimeScope time;
      NSBundle::setMainBundlePath(BOPBOP_RESOURCES);
      BBHThemeCenter::resetSharedCenters();
      PlayPlan plan;
      plan.track = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(NSString::stringWithUTF8String("paperlanterns"));
      plan.level = kHardestLevel;
      if (!plan.track) return state.SkipWithError("no bundled song");
      if (PlayDelegate::run(plan, true, 1, "PlayBenchDelegate") != 0) return state.SkipWithError("no screen");
      BBHLocalTrackDatabase::resetSharedDatabase();
      BBHThemeCenter::resetSharedCenters();
      NSBundle::setMainBundlePath("");
    }
    state.counters["heartbeat"] = busiestFrameCost(measures(), kBusiestSpan) / BBHGameController::kHeartbeatInterval;
    state.counters["setup_ms"] = (measures().firstFrame - measures().launched) * 1000.0;

    // The real program, for its memory and wall time.
    const double start = wallSeconds();
    const pid_t child = fork();
    if (child == 0) {
      setenv("BOPBOP_RESOURCES", BOPBOP_RESOURCES, 1);
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execl(BOPBOP_PROGRAM, BOPBOP_PROGRAM, "--headless", "--level", "4", nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return state.SkipWithError("the program failed");
    }
    state.counters["game_s"] = wallSeconds() - start;
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
  }
}

}  // namespace

BENCHMARK(WholeHeadlessGame)->Iterations(1)->Unit(benchmark::kSecond);
