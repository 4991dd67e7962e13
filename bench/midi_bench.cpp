// Reading charts of growing size: the time per event must stay flat, also when every note has a
// tempo change of its own.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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
  std::string path = (std::filesystem::temp_directory_path() / ("midi_bench_" + std::to_string(notes) + ".mid")).string();
  midi.writeTo(path);
  return path;
}

void readChart(benchmark::State& state, bool tempoPerNote) {
  std::string path = writeChart(int(state.range(0)), tempoPerNote);
  for (auto _ : state) benchmark::DoNotOptimize(KBMidiFile::createWithContentsOfFile(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(path);
}

void BM_ReadChart(benchmark::State& state) { readChart(state, false); }
void BM_ReadChartWithATempoPerNote(benchmark::State& state) { readChart(state, true); }

}  // namespace

BENCHMARK(BM_ReadChart)->Range(1 << 10, 1 << 17);
BENCHMARK(BM_ReadChartWithATempoPerNote)->Range(1 << 10, 1 << 17);
