#pragma once
// An output queue: the owner fills buffers of compressed packets and enqueues them; the queue
// decodes each buffer as it is enqueued, plays the frames in order through an output device and
// hands each buffer back through the output callback once it has been played. Callbacks and
// property listeners run wherever the callback target puts them (the owner's reader thread).
//
// The sample time is what the device has consumed from the queue since it started; it holds
// while the queue is paused and is gone once the queue stops.
//
//   AudioOutputBuffer      one buffer of packet data
//   AudioOutputQueue       create, buffers, enqueue, transport, properties, time

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/AudioTypes.h"

struct AudioOutputBuffer {
  void* audioData = nullptr;
  uint32_t audioDataBytesCapacity = 0;
  uint32_t audioDataByteSize = 0;
  void* userData = nullptr;
};

class AudioOutputQueue;
using AudioOutputCallback = void (*)(void* userData, AudioOutputQueue* queue, AudioOutputBuffer* buffer);
using AudioPropertyListener = void (*)(void* userData, AudioOutputQueue* queue, uint32_t property);
// Runs work on the callback thread; false when that thread takes no more work.
using AudioCallbackTarget = std::function<bool(std::function<void()>)>;

class AudioOutputQueue {
 public:
  struct Core;

  // The device comes from AudioOutput::shared().
  static AudioStatus createOutput(const AudioStreamDescription& format, AudioOutputCallback callback, void* userData,
                                  AudioCallbackTarget target, std::unique_ptr<AudioOutputQueue>& queue);
  ~AudioOutputQueue();  // disposes at once
  AudioOutputQueue(const AudioOutputQueue&) = delete;
  AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

  AudioStatus allocateBuffer(uint32_t capacity, AudioOutputBuffer** buffer);
  AudioStatus freeBuffer(AudioOutputBuffer* buffer);
  // Decodes the buffer's packets (trimming frames at either end) and queues them for playing.
  AudioStatus enqueueBuffer(AudioOutputBuffer* buffer, uint32_t packetDescriptionCount,
                            const AudioPacketDescription* packetDescriptions, uint32_t trimFramesAtStart = 0,
                            uint32_t trimFramesAtEnd = 0);

  AudioStatus start();
  AudioStatus pause();
  // immediate: drop what is queued; otherwise stop once it has played.
  AudioStatus stop(bool immediate);
  AudioStatus flush();
  // Drops what is queued and the decoder's state; the queue keeps its transport state.
  AudioStatus reset();
  AudioStatus prime(uint32_t framesToPrepare, uint32_t* framesPrepared);

  AudioStatus getParameter(uint32_t parameter, float* value) const;
  AudioStatus setParameter(uint32_t parameter, float value);
  AudioStatus getPropertySize(uint32_t property, uint32_t* size) const;
  AudioStatus getProperty(uint32_t property, void* data, uint32_t* size) const;
  AudioStatus setProperty(uint32_t property, const void* data, uint32_t size);
  AudioStatus addPropertyListener(uint32_t property, AudioPropertyListener listener, void* userData);
  AudioStatus removePropertyListener(uint32_t property, AudioPropertyListener listener, void* userData);

  AudioStatus getCurrentTime(AudioTimeStamp* time, bool* discontinuity);
  double deviceSampleRate() const;

 private:
  AudioOutputQueue() = default;
  void catchUp();

  std::shared_ptr<Core> core_;
};
