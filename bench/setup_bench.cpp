// The two costly parts of game setup, each done the way it is now and the way it was, in one run:
// the bundled theme's textures (now: each PNG decoded once into the padded upload buffer; before:
// decoded into an image, drawn into a padded bitmap and read back out), and the chart of the
// chosen level (now: that chart alone; before: every chart of the archive).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/gl/GLHeadlessContext.h"
#include "platform/graphics/UIImage.h"
#include "scene/BBHTexture.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"

namespace {

std::vector<std::string> themeImages() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BOPBOP_RESOURCES "/Themes")) {
    if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
  }
  return paths;
}

void themeTextures(benchmark::State& state, bool direct) {
  auto context = GLHeadlessContext::create();
  if (!context) return state.SkipWithError("no headless GL context");
  const std::vector<std::string> paths = themeImages();
  for (auto _ : state) {
    for (const std::string& path : paths) {
      Ref<BBHTexture> texture =
          direct ? BBHTexture::createWithContentsOfFileOptions(NSString::stringWithUTF8String(path), BBHTexture::kRGBABytes)
                 : BBHTexture::createWithImageOptions(UIImage::imageWithContentsOfFile(path), BBHTexture::kRGBABytes);
      if (!texture) return state.SkipWithError("a theme image did not load");
      benchmark::DoNotOptimize(texture);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(paths.size()));
}

void ThemeTexturesNow(benchmark::State& state) { themeTextures(state, true); }
void ThemeTexturesBefore(benchmark::State& state) { themeTextures(state, false); }

const Ref<NSData>& songCharts() {
  static const Ref<NSData> bytes =
      FileData::dataWithContentsOfFile(BOPBOP_RESOURCES "/Tracks/paperlanterns.track/taptrack.bbh2_track");
  return bytes;
}

void LevelChartNow(benchmark::State& state) {
  for (auto _ : state) {
    Ref<KBMidiFile> chart = chart_archive::chartForLevelFromData(songCharts(), NSNumber::numberWithInt(2));
    if (!chart) return state.SkipWithError("the song's charts did not decode");
    benchmark::DoNotOptimize(chart);
  }
}

void LevelChartBefore(benchmark::State& state) {
  for (auto _ : state) {
    Ref<NSMutableDictionary> charts = chart_archive::chartsFromData(songCharts());
    Ref<KBMidiFile> chart = charts ? castRef<KBMidiFile>(charts->objectForKey(id(NSNumber::numberWithInt(2)))) : nullptr;
    if (!chart) return state.SkipWithError("the song's charts did not decode");
    benchmark::DoNotOptimize(chart);
  }
}

}  // namespace

BENCHMARK(ThemeTexturesBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(ThemeTexturesNow)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelChartBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelChartNow)->Unit(benchmark::kMillisecond);
