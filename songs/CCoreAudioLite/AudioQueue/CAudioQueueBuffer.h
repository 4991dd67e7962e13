#pragma once
// One buffer of an output queue; the queue owns its memory.

#include "platform/audio/AudioOutputQueue.h"
#include "platform/runtime/NSObject.h"

class CAudioQueueBuffer : public NSObject {
 public:
  explicit CAudioQueueBuffer(AudioOutputBuffer* buffer) : buffer_(buffer) {}
  AudioOutputBuffer* buffer() const { return buffer_; }

 private:
  AudioOutputBuffer* buffer_;
};
