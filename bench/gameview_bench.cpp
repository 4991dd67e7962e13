// One whole frame of a game as the heartbeat runs it (the tree's update, the view's update, the
// frame drawn and finished on the headless context), with the bundled theme and the bundled
// song's hardest level, over the song's busiest two seconds. The counter "heartbeat" is the mean
// frame as a fraction of the 1/30 s heartbeat.

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "gameplay/BBHGame.h"
#include "gameplay/BBHGameController.h"
#include "gameplay/BBHGamePlayer.h"
#include "gameplay/BBHGameView.h"
#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIScreen.h"
#include "songs/BBHThemeCenter.h"
#include "songs/BBHTrack.h"

namespace {

constexpr double kFrame = 1.0 / 30;
constexpr int kHardestLevel = 4;
constexpr double kPassage = 2.0;

// The start of the `span` seconds that hold the most notes, and how many they hold.
std::pair<double, int> busiestPassage(const BBHGame& game, double span) {
  std::vector<double> starts;
  for (const id& player : *game.players()) {
    const auto& taps = static_cast<BBHGamePlayer&>(*player).taps();
    if (!taps) continue;
    for (const id& object : *taps) {
      if (const auto* tap = dynamic_cast<BBHTap*>(object.get())) starts.push_back(tap->startTime());
    }
  }
  std::sort(starts.begin(), starts.end());
  std::pair<double, int> best{0, 0};
  for (size_t first = 0, last = 0; first < starts.size(); ++first) {
    while (last < starts.size() && starts[last] < starts[first] + span) ++last;
    if (int(last - first) > best.second) best = {starts[first], int(last - first)};
  }
  return best;
}

void GameFrameAtTheBusiestPassage(benchmark::State& state) {
  TemporaryHome home;
  VirtualTimeScope time;
  NSBundle::setMainBundlePath(BOPBOP_RESOURCES);
  BBHThemeCenter::resetSharedCenters();
  BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack);
  // The song without its audio: the frames move the clock themselves.
  const std::filesystem::path song = std::filesystem::path(home.path()) / "Documents/Tracks/paperlanterns.track";
  std::filesystem::create_directories(song);
  for (const char* file : {"info.plist", "taptrack.bbh2_track"}) {
    std::filesystem::copy_file(std::filesystem::path(BOPBOP_RESOURCES) / "Tracks/paperlanterns.track" / file, song / file);
  }

  const auto controller = makeRef<BBHGameController>();
  const Ref<BBHGameView> view = controller->gameView();
  if (!view) return state.SkipWithError("no GL context");
  view->setFrame(UIScreen::mainScreen()->bounds());
  view->layoutSubviews();
  controller->setupGameWithSettings(NSDictionary::dictionaryWithEntries(
      {{kBBHGameTrack, BBHTrack::createWithContentsOfDirectory(song.string())},
       {kBBHGameDifficultyLevel, kHardestLevel},
       {kBBHGameNumberOfPlayers, 1}}));
  BBHGame& game = *controller->game();
  const auto [passage, notes] = busiestPassage(game, kPassage);
  if (notes == 0) return state.SkipWithError("the level has no notes");

  const Ref<NSArray> entities = NSArray::arrayWithObject(id(&game));
  double t = 0;
  auto frame = [&] {
    t += kFrame;
    game.updateWithTimeDeltaTime(t, kFrame);
    view->updateViewForTimeDeltaTime(t, kFrame);
    view->renderViewWithEntities(entities);
    glFinish();
  };
  while (t < passage) {
    t += kFrame;
    game.updateWithTimeDeltaTime(t, kFrame);
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["notes"] = notes;
  state.counters["heartbeat"] = seconds / double(state.iterations()) / kFrame;
  controller->teardownGame();
  BBHThemeCenter::resetSharedCenters();
  NSBundle::setMainBundlePath("");
}

}  // namespace

BENCHMARK(GameFrameAtTheBusiestPassage)->Iterations(int64_t(kPassage / kFrame))->Unit(benchmark::kMillisecond);
