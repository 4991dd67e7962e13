/*
 * Works out from the time since start how many frames are due and has the source render those not
 * yet taken, handing each slice to the capture. A start after a pause opens a new segment counted
 * from zero, so paused time is not rendered.
 */
#include "platform/audio/VirtualAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t kRenderSliceFrames = 4096;
}

VirtualAudioDevice::VirtualAudioDevice(std::shared_ptr<AudioTimeSource> time, double sampleRate, uint32_t channels,
                                       AudioRenderSource& source, AudioCapture capture)
    : time_(std::move(time)), sampleRate_(sampleRate), channels_(channels), source_(source), capture_(std::move(capture)) {}

AudioStatus VirtualAudioDevice::start() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!running_) {
    running_ = true;
    segmentStart_ = time_->now();
    segmentFrames_ = 0;
  }
  return kAudioStatusOK;
}

void VirtualAudioDevice::pause(bool catchUpFirst) {
  // Without this, frames due since the last catch-up are dropped, as the next start begins a new
  // segment.
  if (catchUpFirst) catchUp();
  std::lock_guard<std::mutex> lock(stateMutex_);
  running_ = false;
}

void VirtualAudioDevice::catchUp() {
  std::lock_guard<std::mutex> render(renderMutex_);
  for (;;) {
    int64_t frames = 0;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      if (!running_) return;
      // At 44100 Hz, 0.25 s makes 11025 frames due, taken in slices of 4096, 4096 and 2833.
      int64_t due = int64_t(std::floor((time_->now() - segmentStart_) * sampleRate_));
      frames = std::min(due - segmentFrames_, kRenderSliceFrames);
      if (frames <= 0) return;
      // Counted before rendering, because the state lock is released by then and the source may
      // take a while.
      segmentFrames_ += frames;
    }
    scratch_.resize(size_t(frames) * channels_);
    source_.render(scratch_.data(), uint32_t(frames), true);
    if (capture_) capture_(scratch_.data(), scratch_.size());
  }
}
