// Song player costs: decoding a song (seconds of audio per second of work) and reading the
// game clock, which the game does every heartbeat.

#include <benchmark/benchmark.h>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioTestSongs.h"
#include "songs/CCoreAudioLite/AudioQueue/VAQFilePlayer.h"

namespace {

// Made on the first call and kept for the process, so both benchmarks use the same file and its
// making is paid for once.
const std::filesystem::path& song() {
  static std::filesystem::path path = audio_test::makeSong(audio_test::freshFolder(), 30.0);
  return path;
}

void BM_DecodeSong(benchmark::State& state) {
  std::unique_ptr<AudioFile> file;
  AudioFile::open(song().string(), file);
  uint8_t cookie[64];
  // Goes in as the room in the buffer and comes back as the cookie's length, which the decoder is
  // then given.
  uint32_t size = sizeof cookie;
  file->getProperty(kAudioFilePropertyMagicCookieData, &size, cookie);
  std::vector<uint8_t> packet(4096);
  std::vector<float> pcm;
  double seconds = 0;
  for (auto _ : state) {
    // A new decoder for each pass, so no state carries over from the end of the song to its
    // beginning; creating it is part of the measured time.
    std::unique_ptr<AudioDecoder> decoder;
    AudioDecoder::create(file->format(), std::vector<uint8_t>(cookie, cookie + size), decoder);
    for (int64_t i = 0; i < file->packetCount(); ++i) {
      // Set again for each packet, since the read replaces the buffer's capacity with the packet's
      // own size.
      uint32_t bytes = uint32_t(packet.size()), count = 1;
      file->readPacketData(i, &bytes, nullptr, &count, packet.data());
      pcm.clear();
      decoder->decodePacket(packet.data(), bytes, pcm);
    }
    // Each packet counts as 1024 frames: 1,000 packets at 44,100 Hz would add about 23.2 seconds.
    // kIsRate later divides the sum by the elapsed time.
    seconds += double(file->packetCount()) * 1024 / file->format().sampleRate;
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSong)->Unit(benchmark::kMillisecond);

void BM_SecondsSinceStart(benchmark::State& state) {
  auto time = std::make_shared<audio_test::ManualTimeSource>();
  // The virtual device goes in before the player exists, so the player's clock follows the manual
  // time.
  AudioOutput::shared().useVirtualDevice(time);
  Ref<VAQFilePlayer> player = VAQFilePlayer::createWithFile(song().string());
  player->start();
  time->advance(1.0);
  // One reading before the loop keeps any first-call work out of the measurement.
  player->secondsSinceStart();
  for (auto _ : state) benchmark::DoNotOptimize(player->secondsSinceStart());
  // The player is let go before its device is taken away.
  player = nullptr;
  AudioOutput::shared().useVirtualDevice(nullptr);
}
BENCHMARK(BM_SecondsSinceStart);

}  // namespace
