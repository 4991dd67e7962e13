#pragma once
// Wrapper of one output queue and the buffers it allocated. Every method returns the queue's
// status unchanged; without a queue they return kAudioStatusParameter.

#include <memory>
#include <vector>

#include "platform/audio/AudioOutputQueue.h"
#include "platform/runtime/NSObject.h"
#include "songs/CCoreAudioLite/AudioQueue/CAudioQueueBuffer.h"

class CAudioQueue : public NSObject {
 public:
  CAudioQueue() = default;
  ~CAudioQueue() override;

  // Disposes a previous queue first. The callbacks run where target puts them.
  AudioStatus createOutputWithFormatCallbackUserDataRunloopMode(const AudioStreamDescription& format,
                                                                AudioOutputCallback callback, void* userData,
                                                                AudioCallbackTarget target);
  AudioStatus dispose(bool immediately);
  AudioStatus allocateBufferWithSizeBuffer(uint32_t size, AudioOutputBuffer** buffer);
  Ref<CAudioQueueBuffer> aqbufferAtIndex(size_t index) const;
  size_t bufferCount() const { return buffers_.size(); }
  AudioStatus disposeBuffer(AudioOutputBuffer* buffer);
  AudioStatus enqueueBufferNumPacketDescsPacketDescs(AudioOutputBuffer* buffer, uint32_t count,
                                                     const AudioPacketDescription* descriptions);
  // Start times are not supported: a buffer plays after the one before it.
  AudioStatus enqueueBufferWithParametersNumPacketDescsPacketDescsStartTrimEndTrim(
      AudioOutputBuffer* buffer, uint32_t count, const AudioPacketDescription* descriptions, uint32_t startTrim,
      uint32_t endTrim);

  AudioStatus start();
  AudioStatus startAtTime(const AudioTimeStamp* time);
  AudioStatus stop(bool immediately);
  AudioStatus pause();
  AudioStatus flush();
  AudioStatus reset();
  AudioStatus primeFramesFramesPrepared(uint32_t frames, uint32_t* prepared);

  AudioStatus getParameterValue(uint32_t parameter, float* value) const;
  AudioStatus setParameterValue(uint32_t parameter, float value);
  AudioStatus getPropertySizeSize(uint32_t property, uint32_t* size) const;
  AudioStatus getPropertyDataSize(uint32_t property, void* data, uint32_t* size) const;
  AudioStatus setPropertyDataSize(uint32_t property, const void* data, uint32_t size);
  AudioStatus addPropertyListenerCallbackUserData(uint32_t property, AudioPropertyListener listener, void* userData);
  AudioStatus removePropertyListenerCallbackUserData(uint32_t property, AudioPropertyListener listener, void* userData);
  AudioStatus getCurrentTimeTimelineDiscontinuity(AudioTimeStamp* time, bool* discontinuity);
  AudioStatus getDeviceSampleRate(double* rate) const;
  // Rendering without a device is not offered here.
  AudioStatus setOfflineRenderFormatLayout(const AudioStreamDescription* format, const void* layout);
  AudioStatus offlineRenderBufferFrames(const AudioTimeStamp* time, AudioOutputBuffer* buffer, uint32_t frames);

  // The volume parameter is the square root of the given level.
  AudioStatus setVolume(float level);
  float getVolume() const;

  AudioOutputQueue* queue() const { return queue_.get(); }

 private:
  std::unique_ptr<AudioOutputQueue> queue_;
  std::vector<Ref<CAudioQueueBuffer>> buffers_;
};
