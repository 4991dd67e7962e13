// Extracting a 32 MiB song package on the calling thread, as the download pipeline does on the
// main thread: 30 MiB of audio that does not compress (like AAC), a compressible chart archive,
// 1 MiB of artwork, info.plist and a theme of 40 small files. Throughput is in extracted bytes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "songs/Zip/ZipExtraction.h"
#include "songs/testing/ZipArchiveWriter.h"

namespace {

std::string noise(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (auto& byte : bytes) byte = char(random());
  return bytes;
}

struct Package {
  std::string folder;
  std::string zipPath;
  uint64_t bytes = 0;
};

const Package& package() {
  static const Package made = [] {
    Package p;
    p.folder = (std::filesystem::temp_directory_path() / "zip_bench").string();
    std::filesystem::remove_all(p.folder);
    std::filesystem::create_directories(p.folder);
    std::vector<ZipTestEntry> entries = {
        folderEntry("song.track/"),
        fileEntry("song.track/info.plist", std::string(2000, 'i')),
        fileEntry("song.track/audio.m4a", noise(30 << 20, 1)),
        fileEntry("song.track/artwork.png", noise(1 << 20, 2)),
    };
    std::string chart;
    while (chart.size() < (1 << 20) - 4096) chart += "<key>time</key><real>" + std::to_string(chart.size()) + "</real>";
    entries.push_back(fileEntry("song.track/taptrack.bbh2_track", chart));
    for (int i = 0; i < 40; ++i) {
      entries.push_back(fileEntry("song.track/default.bbhTheme/image" + std::to_string(i) + ".png", noise(4000, 3 + i)));
    }
    for (const auto& entry : entries) p.bytes += entry.data.size();
    p.zipPath = p.folder + "/song.zip";
    writeZipArchive(p.zipPath, entries);
    return p;
  }();
  return made;
}

void ExtractSongPackage(benchmark::State& state) {
  const Package& p = package();
  const std::string destination = p.folder + "/out/";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(destination);
    state.ResumeTiming();
    if (!decompress_path(p.zipPath.c_str(), destination.c_str(), kSongPackageZipLimits)) {
      state.SkipWithError("the package did not extract");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
  std::filesystem::remove_all(destination);
}
BENCHMARK(ExtractSongPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
