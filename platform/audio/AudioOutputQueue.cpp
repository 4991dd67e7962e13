/*
 * Decodes each buffer to float PCM on the thread that enqueues it, and lets the device pull that
 * PCM through Core::render. A played buffer goes back as work posted to the callback target, whose
 * callback may enqueue it again. Core holds the state that owner, device and callbacks share,
 * under one mutex, with a second one for the decoder. Waiting work has only a weak reference to
 * Core, and a generation number voids hand-backs overtaken by a stop, reset or disposal.
 */
#include "platform/audio/AudioOutputQueue.h"

// Sections: the shared core (state, render, hand-back), creation and buffers, enqueue,
// transport, properties and parameters, time.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioFormatCodecs.h"
#include "platform/audio/AudioOutput.h"

namespace {
// Set while this thread runs one of a queue's callbacks: the virtual device must not wait for
// refills on the very thread that makes them.
thread_local bool tInsideCallback = false;

struct InsideCallback {
  InsideCallback() { tInsideCallback = true; }
  ~InsideCallback() { tInsideCallback = false; }
};
}  // namespace

// ---- the shared core ----------------------------------------------------------------------------

struct AudioOutputQueue::Core final : AudioRenderSource, std::enable_shared_from_this<Core> {
  // Held by pointer in slots, so the buffer address given to the owner stays valid as the vector
  // grows.
  struct Slot {
    AudioOutputBuffer buffer;
    std::unique_ptr<uint8_t[]> memory;
    bool enqueued = false;
  };
  struct Chunk {
    Slot* slot;
    std::vector<float> pcm;
    size_t playedFrames = 0;
  };
  struct Listener {
    uint32_t property;
    AudioPropertyListener function;
    void* userData;
  };

  // Set by createOutput before the device is made and left unchanged, so owner, format, callback,
  // userData and target are read without the mutex.
  AudioOutputQueue* owner = nullptr;
  AudioStreamDescription format;
  AudioOutputCallback callback = nullptr;
  void* userData = nullptr;
  AudioCallbackTarget target;
  std::unique_ptr<AudioDevice> device;

  mutable std::mutex mutex;  // everything below; never held while calling the device or a callback
  std::condition_variable changed;
  std::vector<std::unique_ptr<Slot>> slots;
  std::deque<Chunk> chunks;
  std::vector<Listener> listeners;
  std::vector<uint8_t> cookie;
  bool started = false;
  bool paused = false;
  bool stopping = false;
  bool hasTime = false;
  bool disposed = false;
  int64_t sampleTime = 0;
  float volume = 1;
  uint64_t generation = 0;  // bumped whenever queued buffers are dropped: their hand-backs are void
  int outstanding = 0;      // hand-backs of this generation not yet run
  int runningCallbacks = 0;

  // Kept apart from mutex so that a long decode does not stall render. No method holds both at
  // once.
  std::mutex decoderMutex;
  std::unique_ptr<AudioDecoder> decoder;

  Slot* slotOf(const AudioOutputBuffer* buffer) const {
    for (const auto& slot : slots)
      if (&slot->buffer == buffer) return slot.get();
    return nullptr;
  }

  // Called with mutex held. Makes every buffer free for reuse without handing it back, and wakes a
  // render that waits for refills, which then sees the new generation.
  void dropQueued() {
    chunks.clear();
    for (auto& slot : slots) slot->enqueued = false;
    ++generation;
    outstanding = 0;
    changed.notify_all();
  }

  // Runs work on the callback target, unless the queue has been disposed by then.
  template <class Work>
  bool post(Work work) {
    // Waiting work must not keep Core alive once its queue is gone. The target has to run the work
    // later, not inside this call: callers hold mutex, and the work locks it again.
    std::weak_ptr<Core> weak = weak_from_this();
    return target && target([weak, work] {
      std::shared_ptr<Core> core = weak.lock();
      if (!core) return;
      {
        // Testing disposed and counting the callback under one lock leaves no gap: either the
        // destructor sees the count and waits, or the work sees disposed and returns.
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->disposed) return;
        ++core->runningCallbacks;
      }
      {
        InsideCallback inside;
        work(*core);
      }
      std::lock_guard<std::mutex> lock(core->mutex);
      --core->runningCallbacks;
      core->changed.notify_all();
    });
  }

  // Called with mutex held, once a buffer has played.
  void handBack(Slot* slot) {
    // The buffer counts as outstanding until its callback has returned, so a waiting render knows
    // that a refill may still come.
    uint64_t postedGeneration = generation;
    ++outstanding;
    bool posted = post([slot, postedGeneration](Core& core) {
      {
        // The queue may have been stopped or reset since the post. dropQueued has then already
        // released the buffer, so it must not be handed back as well.
        std::lock_guard<std::mutex> lock(core.mutex);
        if (postedGeneration != core.generation || !core.slotOf(&slot->buffer)) return;
      }
      core.callback(core.userData, core.owner, &slot->buffer);
      std::lock_guard<std::mutex> lock(core.mutex);
      // The callback itself may have dropped the queue, which set outstanding to 0; a decrement
      // would then make it -1. The notify that a waiting render needs follows in post.
      if (postedGeneration == core.generation) --core.outstanding;
    });
    if (!posted) --outstanding;
  }

  // Called with mutex held.
  void notifyListeners(uint32_t property) {
    // Each post carries its own copy of the listener, so removing it does not withdraw a
    // notification already posted.
    for (const Listener& listener : listeners) {
      if (listener.property != property) continue;
      post([listener](Core& core) { listener.function(listener.userData, core.owner, listener.property); });
    }
  }

  // Fills the whole output, from as many chunks as it takes, and pads with silence. Starved frames
  // still count: if 512 are asked for and 200 are queued, sampleTime grows by 200 and then by 312.
  // While paused or stopped the output is silent and sampleTime holds.
  void render(float* out, uint32_t frames, bool waitForRefills) override {
    const uint32_t channels = format.channelsPerFrame;
    std::unique_lock<std::mutex> lock(mutex);
    uint32_t done = 0;
    while (done < frames && started && !paused && !disposed) {
      if (chunks.empty()) {
        // A stop that was not immediate ends here, once the last chunk has played; clearing
        // hasTime makes getCurrentTime report a queue that is not running.
        if (stopping) {
          started = stopping = hasTime = false;
          dropQueued();
          notifyListeners(kAudioQueuePropertyIsRunning);
          break;
        }
        if (waitForRefills && outstanding > 0 && !tInsideCallback) {
          // The wait releases mutex so that the callback can enqueue. It ends on a refill, when
          // the hand-backs have run without one, or when the queue is dropped or disposed; the
          // loop then judges the state afresh.
          uint64_t waitedGeneration = generation;
          changed.wait(lock, [&] { return outstanding == 0 || !chunks.empty() || generation != waitedGeneration || disposed; });
          continue;
        }
        // Starved: the device keeps time through the silence.
        sampleTime += frames - done;
        break;
      }
      Chunk& chunk = chunks.front();
      // With 2 channels, 2048 floats are 1024 frames; if 1000 are played, 24 are left, so a
      // request for 512 takes 24 here and 488 from the next chunk.
      size_t available = chunk.pcm.size() / channels - chunk.playedFrames;
      uint32_t count = uint32_t(std::min<size_t>(available, frames - done));
      const float* from = chunk.pcm.data() + chunk.playedFrames * channels;
      float* to = out + size_t(done) * channels;
      for (size_t i = 0; i < size_t(count) * channels; ++i) to[i] = from[i] * volume;
      chunk.playedFrames += count;
      done += count;
      sampleTime += count;
      // Also true at once for a chunk trimmed to nothing, which goes back without advancing the
      // time.
      if (chunk.playedFrames * channels == chunk.pcm.size()) {
        // Read before pop_front destroys the chunk. enqueued is cleared before the hand-back so
        // that the callback can enqueue or free the buffer.
        Slot* slot = chunk.slot;
        chunks.pop_front();
        slot->enqueued = false;
        handBack(slot);
      }
    }
    std::fill(out + size_t(done) * channels, out + size_t(frames) * channels, 0.0f);
  }
};

// ---- creation and buffers -----------------------------------------------------------------------

AudioStatus AudioOutputQueue::createOutput(const AudioStreamDescription& format, AudioOutputCallback callback,
                                           void* userData, AudioCallbackTarget target,
                                           std::unique_ptr<AudioOutputQueue>& queue) {
  queue.reset();
  if (!callback || format.channelsPerFrame == 0 || format.sampleRate <= 0) return kAudioStatusParameter;
  if (codecOfAudioFormat(format.formatID) == AV_CODEC_ID_NONE) return kAudioStatusUnsupportedFormat;
  std::unique_ptr<AudioOutputQueue> made(new AudioOutputQueue);
  made->core_ = std::make_shared<Core>();
  Core& core = *made->core_;
  core.owner = made.get();
  core.format = format;
  core.callback = callback;
  core.userData = userData;
  core.target = std::move(target);
  // Comes after the fields above, because the device receives Core as its render source and render
  // reads them.
  AudioStatus status =
      AudioOutput::shared().makeDevice(format.sampleRate, format.channelsPerFrame, core, core.device);
  if (status != kAudioStatusOK) return status;
  queue = std::move(made);
  return kAudioStatusOK;
}

AudioOutputQueue::~AudioOutputQueue() {
  {
    // Running callbacks are awaited because they use the owner pointer. Inside a callback the wait
    // would be for itself and never end; there the shared_ptr held in post keeps Core alive until
    // the callback returns.
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->disposed = true;
    core_->dropQueued();
    if (!tInsideCallback) core_->changed.wait(lock, [&] { return core_->runningCallbacks == 0; });
  }
  // Done without mutex, which a render in progress needs to finish, and while Core still exists
  // for the device to render from.
  core_->device.reset();
}

AudioStatus AudioOutputQueue::allocateBuffer(uint32_t capacity, AudioOutputBuffer** buffer) {
  if (!buffer || capacity == 0) return kAudioStatusParameter;
  auto slot = std::make_unique<Core::Slot>();
  slot->memory = std::make_unique<uint8_t[]>(capacity);
  slot->buffer.audioData = slot->memory.get();
  slot->buffer.audioDataBytesCapacity = capacity;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *buffer = &slot->buffer;
  core_->slots.push_back(std::move(slot));
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::freeBuffer(AudioOutputBuffer* buffer) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  auto& slots = core_->slots;
  auto found = std::find_if(slots.begin(), slots.end(), [&](const auto& slot) { return &slot->buffer == buffer; });
  if (found == slots.end()) return kAudioStatusInvalidBuffer;
  if ((*found)->enqueued) return kAudioStatusBufferEnqueued;
  slots.erase(found);
  return kAudioStatusOK;
}

// ---- enqueue ------------------------------------------------------------------------------------

AudioStatus AudioOutputQueue::enqueueBuffer(AudioOutputBuffer* buffer, uint32_t packetDescriptionCount,
                                            const AudioPacketDescription* packetDescriptions,
                                            uint32_t trimFramesAtStart, uint32_t trimFramesAtEnd) {
  // Works in three steps: claim the slot under mutex, decode under decoderMutex, then queue the
  // PCM under mutex. render can run during the decode, and the queue may change meanwhile, so
  // disposed and the slot are looked at again at the end.
  Core& core = *core_;
  Core::Slot* slot = nullptr;
  std::vector<uint8_t> cookie;
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    if (core.disposed) return kAudioStatusDisposed;
    slot = core.slotOf(buffer);
    if (!slot) return kAudioStatusInvalidBuffer;
    if (slot->enqueued) return kAudioStatusBufferEnqueued;
    if (buffer->audioDataByteSize == 0) return kAudioStatusBufferEmpty;
    if (buffer->audioDataByteSize > buffer->audioDataBytesCapacity) return kAudioStatusParameter;
    slot->enqueued = true;  // claimed while decoding
    cookie = core.cookie;
  }
  const uint32_t bytes = buffer->audioDataByteSize;
  const auto* data = static_cast<const uint8_t*>(buffer->audioData);
  std::vector<float> pcm;
  AudioStatus status = kAudioStatusOK;
  {
    std::lock_guard<std::mutex> lock(core.decoderMutex);
    if (!core.decoder) status = AudioDecoder::create(core.format, cookie, core.decoder);
    // Fixed-size packets need no descriptions. A partial packet at the end is left out: with 1000
    // bytes and 300 per packet, offsets 0, 300 and 600 are decoded and the last 100 bytes are not.
    if (status == kAudioStatusOK && core.format.bytesPerPacket > 0) {
      for (uint32_t offset = 0; status == kAudioStatusOK && offset + core.format.bytesPerPacket <= bytes;
           offset += core.format.bytesPerPacket)
        status = core.decoder->decodePacket(data + offset, core.format.bytesPerPacket, pcm);
    } else if (status == kAudioStatusOK) {
      if (packetDescriptionCount == 0 || !packetDescriptions) status = kAudioStatusPacketDescriptionsMissing;
      for (uint32_t i = 0; status == kAudioStatusOK && i < packetDescriptionCount; ++i) {
        const AudioPacketDescription& packet = packetDescriptions[i];
        // Added in 64 bits, so that a 32-bit sum cannot wrap round and pass the check.
        if (packet.startOffset < 0 || uint64_t(packet.startOffset) + packet.dataByteSize > bytes)
          status = kAudioStatusParameter;
        else
          status = core.decoder->decodePacket(data + packet.startOffset, packet.dataByteSize, pcm);
      }
    }
  }
  const size_t channels = core.format.channelsPerFrame;
  size_t frames = pcm.size() / channels;
  // The start trim is served first and the end trim gets what remains: 1024 frames with 1000 off
  // the start and 100 off the end make trimEnd 24, leaving an empty chunk.
  size_t trimStart = std::min<size_t>(trimFramesAtStart, frames);
  size_t trimEnd = std::min<size_t>(trimFramesAtEnd, frames - trimStart);
  pcm.erase(pcm.end() - std::ptrdiff_t(trimEnd * channels), pcm.end());
  pcm.erase(pcm.begin(), pcm.begin() + std::ptrdiff_t(trimStart * channels));

  std::lock_guard<std::mutex> lock(core.mutex);
  if (status == kAudioStatusOK && core.disposed) status = kAudioStatusDisposed;
  if (status != kAudioStatusOK || !core.slotOf(buffer)) {
    // A failed buffer gives up its claim so that it can be filled and enqueued again; PCM decoded
    // before the failure is discarded.
    if (core.slotOf(buffer)) slot->enqueued = false;
    return status;
  }
  core.chunks.push_back(Core::Chunk{slot, std::move(pcm)});
  core.changed.notify_all();
  return kAudioStatusOK;
}

// ---- transport ----------------------------------------------------------------------------------

AudioStatus AudioOutputQueue::start() {
  bool wasStarted = false;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->disposed) return kAudioStatusDisposed;
    // Already playing: the one effect is to cancel a stop that was waiting for the queue to drain.
    if (core_->started && !core_->paused) {
      core_->stopping = false;
      return kAudioStatusOK;
    }
    wasStarted = core_->started;
    core_->started = true;
    core_->paused = core_->stopping = false;
    // Only a start after a stop, or the first one, counts from 0; resuming after a pause goes on
    // from the held sampleTime.
    if (!core_->hasTime) {
      core_->hasTime = true;
      core_->sampleTime = 0;
    }
  }
  // Called once the flags are set, so that the first render finds the queue started, and without
  // mutex, which render takes.
  AudioStatus status = core_->device->start();
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!wasStarted) core_->notifyListeners(kAudioQueuePropertyIsRunning);
  return status;
}

AudioStatus AudioOutputQueue::pause() {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->disposed) return kAudioStatusDisposed;
    if (!core_->started || core_->paused) return kAudioStatusOK;
  }
  // The device is paused before the flag is set: a render made during this call still plays its
  // frames and counts them, where a flag set first would turn them into silence and hold
  // sampleTime back.
  core_->device->pause(!tInsideCallback);
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->paused = true;
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::stop(bool immediate) {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->disposed) return kAudioStatusDisposed;
    if (!core_->started) return kAudioStatusOK;
    if (!immediate) {
      // render completes this stop when it runs out of chunks; until then IsRunning stays 1.
      core_->stopping = true;
      return kAudioStatusOK;
    }
  }
  core_->device->pause(false);
  std::lock_guard<std::mutex> lock(core_->mutex);
  // Read again, as render may have finished a pending stop while mutex was free and already told
  // the listeners.
  bool wasStarted = core_->started;
  core_->started = core_->paused = core_->stopping = core_->hasTime = false;
  core_->dropQueued();
  if (wasStarted) core_->notifyListeners(kAudioQueuePropertyIsRunning);
  return kAudioStatusOK;
}

// Each buffer is decoded whole when it is enqueued, so nothing is held back to push out.
AudioStatus AudioOutputQueue::flush() {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->disposed ? kAudioStatusDisposed : kAudioStatusOK;
}

AudioStatus AudioOutputQueue::reset() {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->disposed) return kAudioStatusDisposed;
    core_->dropQueued();
  }
  // The next enqueue opens a new decoder, so no state from the dropped audio carries over.
  std::lock_guard<std::mutex> lock(core_->decoderMutex);
  core_->decoder.reset();
  return kAudioStatusOK;
}

// Has nothing left to decode, since enqueueBuffer did it, and so just reports the frames waiting:
// two chunks of 1024 with 100 frames played give 1948.
AudioStatus AudioOutputQueue::prime(uint32_t, uint32_t* framesPrepared) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (core_->disposed) return kAudioStatusDisposed;
  size_t frames = 0;
  for (const Core::Chunk& chunk : core_->chunks)
    frames += chunk.pcm.size() / core_->format.channelsPerFrame - chunk.playedFrames;
  if (framesPrepared) *framesPrepared = uint32_t(frames);
  return kAudioStatusOK;
}

// ---- properties and parameters ------------------------------------------------------------------

AudioStatus AudioOutputQueue::getParameter(uint32_t parameter, float* value) const {
  if (parameter != kAudioQueueParamVolume || !value) return kAudioStatusParameter;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *value = core_->volume;
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::setParameter(uint32_t parameter, float value) {
  if (parameter != kAudioQueueParamVolume) return kAudioStatusParameter;
  std::lock_guard<std::mutex> lock(core_->mutex);
  // render applies the volume as it copies, so a change also reaches audio already queued. A value
  // of 1.5 is stored as 1.
  core_->volume = std::clamp(value, 0.0f, 1.0f);
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::getPropertySize(uint32_t property, uint32_t* size) const {
  if (!size) return kAudioStatusParameter;
  switch (property) {
    case kAudioQueuePropertyIsRunning: *size = sizeof(uint32_t); return kAudioStatusOK;
    case kAudioQueuePropertyDeviceSampleRate: *size = sizeof(double); return kAudioStatusOK;
    case kAudioQueuePropertyStreamDescription: *size = sizeof(AudioStreamDescription); return kAudioStatusOK;
    case kAudioQueuePropertyMagicCookie: {
      std::lock_guard<std::mutex> lock(core_->mutex);
      *size = uint32_t(core_->cookie.size());
      return kAudioStatusOK;
    }
    default: return kAudioStatusUnknownProperty;
  }
}

AudioStatus AudioOutputQueue::getProperty(uint32_t property, void* data, uint32_t* size) const {
  uint32_t needed = 0;
  // Must come before the lock below, because for the cookie it takes the same non-recursive mutex.
  AudioStatus status = getPropertySize(property, &needed);
  if (status != kAudioStatusOK) return status;
  if (!data || !size || *size < needed) return kAudioStatusBadPropertySize;
  std::lock_guard<std::mutex> lock(core_->mutex);
  switch (property) {
    case kAudioQueuePropertyIsRunning: {
      uint32_t running = core_->started ? 1 : 0;
      std::memcpy(data, &running, sizeof running);
      break;
    }
    case kAudioQueuePropertyDeviceSampleRate: std::memcpy(data, &core_->format.sampleRate, sizeof(double)); break;
    case kAudioQueuePropertyStreamDescription: std::memcpy(data, &core_->format, sizeof core_->format); break;
    case kAudioQueuePropertyMagicCookie:
      needed = uint32_t(core_->cookie.size());
      std::memcpy(data, core_->cookie.data(), needed);
      break;
  }
  *size = needed;
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::setProperty(uint32_t property, const void* data, uint32_t size) {
  uint32_t ignored = 0;
  if (getPropertySize(property, &ignored) != kAudioStatusOK) return kAudioStatusUnknownProperty;
  if (property != kAudioQueuePropertyMagicCookie) return kAudioStatusNotWritable;
  if (size > 0 && !data) return kAudioStatusParameter;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A size of 0 clears the cookie. Buffers already queued are PCM and play on unchanged.
    core_->cookie.assign(bytes, bytes + size);
  }
  // The next buffer opens a decoder with the new configuration.
  std::lock_guard<std::mutex> lock(core_->decoderMutex);
  core_->decoder.reset();
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::addPropertyListener(uint32_t property, AudioPropertyListener listener, void* userData) {
  if (!listener) return kAudioStatusParameter;
  if (property != kAudioQueuePropertyIsRunning && property != kAudioQueuePropertyDeviceSampleRate)
    return kAudioStatusUnknownProperty;
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->listeners.push_back({property, listener, userData});
  return kAudioStatusOK;
}

AudioStatus AudioOutputQueue::removePropertyListener(uint32_t property, AudioPropertyListener listener, void* userData) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  auto& listeners = core_->listeners;
  // All three fields must match, and of duplicates only the first goes, so each add needs its own
  // remove.
  auto found = std::find_if(listeners.begin(), listeners.end(), [&](const Core::Listener& entry) {
    return entry.property == property && entry.function == listener && entry.userData == userData;
  });
  if (found == listeners.end()) return kAudioStatusParameter;
  listeners.erase(found);
  return kAudioStatusOK;
}

// ---- time ---------------------------------------------------------------------------------------

void AudioOutputQueue::catchUp() {
  if (!tInsideCallback) core_->device->catchUp();
}

AudioStatus AudioOutputQueue::getCurrentTime(AudioTimeStamp* time, bool* discontinuity) {
  if (!time) return kAudioStatusParameter;
  catchUp();
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (core_->disposed) return kAudioStatusDisposed;
  if (!core_->hasTime) return kAudioStatusNotRunning;
  time->sampleTime = double(core_->sampleTime);
  time->hostTime = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
  time->flags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
  if (discontinuity) *discontinuity = false;
  return kAudioStatusOK;
}

// makeDevice was given the stream's own rate, and format stays fixed after creation, so no lock is
// needed.
double AudioOutputQueue::deviceSampleRate() const { return core_->format.sampleRate; }
