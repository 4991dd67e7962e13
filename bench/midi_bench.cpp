// Reading charts of growing size, up to 262,144 events: the time per event must stay flat, also
// when every note has a tempo change of its own. A chart of 200,000 notes is read both by us and
// by the whole `midicsv` process (Debian's midicsv, skipped when it is not installed), which we
// must beat. Then the chart archive a song package carries: writing and reading it back, beside
// libplist's bare parse of the same bytes. Throughput is in MIDI or archive bytes per second.

#include <benchmark/benchmark.h>

#include <plist/plist.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

namespace {

std::string writeChart(int notes, bool tempoPerNote) {
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).endOfTrack();
  midi.track();
  for (int i = 0; i < notes; ++i) {
    if (tempoPerNote) midi.tempo(0, 400000 + uint32_t(i % 200000));
    midi.noteOn(0, 0, 60 + i % 12, 100).noteOff(120, 0, 60 + i % 12);
  }
  midi.endOfTrack();
  std::filesystem::path folder = std::filesystem::temp_directory_path();
  std::string path = (folder / ("midi_bench_" + std::to_string(notes) + ".mid")).string();
  midi.writeTo(path);
  return path;
}

void readChart(benchmark::State& state, bool tempoPerNote) {
  std::string path = writeChart(int(state.range(0)), tempoPerNote);
  int64_t bytes = int64_t(std::filesystem::file_size(path));
  for (auto _ : state) benchmark::DoNotOptimize(KBMidiFile::createWithContentsOfFile(path));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);  // a note on and a note off each
  state.SetBytesProcessed(state.iterations() * bytes);
  std::filesystem::remove(path);
}

void BM_ReadChart(benchmark::State& state) { readChart(state, false); }
void BM_ReadChartWithATempoPerNote(benchmark::State& state) { readChart(state, true); }

constexpr int kLongChartNotes = 200000;

void BM_ReadLongChart(benchmark::State& state) {
  std::string path = writeChart(kLongChartNotes, false);
  for (auto _ : state) benchmark::DoNotOptimize(KBMidiFile::createWithContentsOfFile(path));
  state.SetItemsProcessed(state.iterations() * kLongChartNotes * 2);
  std::filesystem::remove(path);
}

void BM_MidicsvLongChart(benchmark::State& state) {
  const char* program = "/usr/bin/midicsv";
  if (access(program, X_OK) != 0) return state.SkipWithError("midicsv is not installed (apt-get install midicsv)");
  std::string path = writeChart(kLongChartNotes, false);
  for (auto _ : state) {
    pid_t child = 0;
    char* arguments[] = {const_cast<char*>("midicsv"), path.data(), const_cast<char*>("/dev/null"), nullptr};
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) {
      state.SkipWithError("midicsv did not start");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
  }
  state.SetItemsProcessed(state.iterations() * kLongChartNotes * 2);
  std::filesystem::remove(path);
}

Ref<NSDictionary> chartsOfNotes(int notes) {
  std::string path = writeChart(notes, false);
  Ref<KBMidiFile> chart = KBMidiFile::createWithContentsOfFile(path);
  std::filesystem::remove(path);
  return NSDictionary::dictionaryWithEntries({{1, chart}});
}

void BM_WriteChartArchive(benchmark::State& state) {
  Ref<NSDictionary> charts = chartsOfNotes(int(state.range(0)));
  int64_t bytes = int64_t(chart_archive::archivedCharts(charts)->length());
  for (auto _ : state) benchmark::DoNotOptimize(chart_archive::archivedCharts(charts));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  state.SetBytesProcessed(state.iterations() * bytes);
}

// libplist's bare parse of the same archive, for the decode's ratio to it.
void BM_ParseChartArchive(benchmark::State& state) {
  Ref<NSData> archive = chart_archive::archivedCharts(chartsOfNotes(int(state.range(0))));
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(static_cast<const char*>(archive->bytes()), uint32_t(archive->length()), &root);
    benchmark::DoNotOptimize(root);
    plist_free(root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  state.SetBytesProcessed(state.iterations() * int64_t(archive->length()));
}

void BM_ReadChartArchive(benchmark::State& state) {
  Ref<NSData> archive = chart_archive::archivedCharts(chartsOfNotes(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(chart_archive::chartsFromData(archive));
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  state.SetBytesProcessed(state.iterations() * int64_t(archive->length()));
}

}  // namespace

BENCHMARK(BM_ReadChart)->Range(1 << 10, 1 << 17);
BENCHMARK(BM_ReadChartWithATempoPerNote)->Range(1 << 10, 1 << 17);
// Both in processor time (the "CPU" column of ours, the "Time" column of midicsv: its process's
// user and system time), which a loaded machine disturbs less than wall time.
BENCHMARK(BM_ReadLongChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidicsvLongChart)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WriteChartArchive)->Range(1 << 10, 1 << 16);
BENCHMARK(BM_ParseChartArchive)->Range(1 << 10, 1 << 16);
BENCHMARK(BM_ReadChartArchive)->Range(1 << 10, 1 << 16);
