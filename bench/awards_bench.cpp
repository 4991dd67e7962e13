// A finished game with a long history: the keeper reads 10,000 recorded games, completes the
// game's record, evaluates every award rule and, on the next turn, writes the files back. All of
// it runs on the main thread when a game ends, so it must stay well under a frame or two.

#include <benchmark/benchmark.h>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/BBHAchievementManager.h"
#include "songs/testing/FinishedGameDouble.h"

#include <filesystem>

static void CompletedGameWithTenThousandRecords(benchmark::State& state) {
  TemporaryHome home;
  VirtualTimeScope time;
  std::filesystem::create_directories(home.path() + "/Documents");
  Ref<NSMutableArray> history = NSMutableArray::array();
  for (int i = 0; i < 10000; ++i) {
    history->addObject(NSDictionary::dictionaryWithEntries(
        {{"numberOfPlayers", 1 + i % 2}, {"liveEnabled", false}, {"shakesDisabled", i % 3 == 0}, {"level", i % 5},
         {"trackID", "song"}, {"datePlayed", NSDate::date()}, {"gameCompleted", true}, {"player1Score", i * 10},
         {"player1BestStreak", 12}, {"player1TotalHit", 300}, {"player1HitPercentage", 0}}));
  }
  FinishedGameDouble game;
  game.result = {.hitFraction = 0.9f, .numberOfNotes = 300, .score = 40000, .bestStreak = 50, .totalHit = 270};
  for (auto _ : state) {
    state.PauseTiming();
    PropertyListFile::writeToFileAtomically(history, BBHAchievementManager::documentsFile("achievements.plist"), true);
    PropertyListFile::writeToFileAtomically(history, BBHAchievementManager::documentsFile("achievementsToSend.plist"),
                                            true);
    state.ResumeTiming();
    Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
    keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}, {"level", 2}}));
    keeper->processCompletedGame(game);
    keeper = nullptr;
    time.runFor(0.01);  // the store
  }
}
BENCHMARK(CompletedGameWithTenThousandRecords)->Unit(benchmark::kMillisecond);

// The award rules alone over the same history, read once.
static void EvaluateTenThousandRecords(benchmark::State& state) {
  TemporaryHome home;
  VirtualTimeScope time;
  std::filesystem::create_directories(home.path() + "/Documents");
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  for (int i = 0; i < 10000; ++i) {
    keeper->recordedGames()->addObject(NSDictionary::dictionaryWithEntries(
        {{"numberOfPlayers", 1 + i % 2}, {"shakesDisabled", i % 3 == 0}, {"gameCompleted", true},
         {"player1Score", i * 10}}));
  }
  for (auto _ : state) keeper->evaluateProgress();
}
BENCHMARK(EvaluateTenThousandRecords)->Unit(benchmark::kMillisecond);
