#pragma once
// Test helpers (header only, for the tests of the audio code): songs made by the ffmpeg program
// from a known signal in a fresh temporary folder, ffmpeg's own decode of them, a time source the
// test moves by hand, a thread that runs a queue's callbacks, and a fixture that plays on a
// virtual device.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/AudioTimeSource.h"

namespace audio_test {

inline std::filesystem::path freshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bopbop-audio-XXXXXX").string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// A stereo 44.1 kHz AAC song in an MPEG-4 file: a sine of the given frequency.
inline std::filesystem::path makeSong(const std::filesystem::path& folder, double seconds, int frequency = 440,
                                      const char* name = "audio.m4a") {
  std::filesystem::path path = folder / name;
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=" +
                        std::to_string(frequency) + ":sample_rate=44100:duration=" + std::to_string(seconds) +
                        " -ac 2 -c:a aac -b:a 128k '" + path.string() + "'";
  return std::system(command.c_str()) == 0 ? path : std::filesystem::path();
}

// ffmpeg's decode of a file as interleaved 32-bit floats.
inline std::vector<float> ffmpegDecode(const std::filesystem::path& path) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + path.string() + "' -f f32le -";
  std::vector<float> samples;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return samples;
  float block[4096];
  size_t count;
  while ((count = fread(block, sizeof(float), 4096, pipe)) > 0) samples.insert(samples.end(), block, block + count);
  pclose(pipe);
  return samples;
}

class ManualTimeSource final : public AudioTimeSource {
 public:
  double now() const override { return now_.load(); }
  void advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_{1000.0};
};

// A thread that runs posted work in order, like the reader thread's run loop.
class CallbackThread {
 public:
  CallbackThread() : thread_([this] { run(); }) {}
  ~CallbackThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Returns once everything posted so far has run.
  void sync() {
    std::promise<void> ran;
    target()([&] { ran.set_value(); });
    ran.get_future().wait();
  }
  AudioCallbackTarget target() {
    return [this](std::function<void()> work) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_) return false;
      work_.push_back(std::move(work));
      wake_.notify_all();
      return true;
    };
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return done_ || !work_.empty(); });
      if (work_.empty()) return;
      auto work = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool done_ = false;
  std::thread thread_;
};

// A suite with one 2.5 s song, whose tests play on a virtual device moved by hand and keep every
// sample the device consumed.
class VirtualDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = freshFolder();
    song_ = makeSong(folder_, 2.5);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  void SetUp() override {
    AudioOutput::shared().useVirtualDevice(time_, [this](const float* samples, size_t count) {
      played_.insert(played_.end(), samples, samples + count);
    });
  }
  void TearDown() override { AudioOutput::shared().useVirtualDevice(nullptr); }

  static inline std::filesystem::path folder_;
  static inline std::filesystem::path song_;
  std::shared_ptr<ManualTimeSource> time_ = std::make_shared<ManualTimeSource>();
  std::vector<float> played_;
};

}  // namespace audio_test
