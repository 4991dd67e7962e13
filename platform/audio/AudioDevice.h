#pragma once
// An output device pulls interleaved float frames from its render source. A real device pulls on
// its own thread as the sound card asks; a virtual one pulls what its clock says is due whenever
// it is asked to catch up.

#include <cstdint>

#include "platform/audio/AudioTypes.h"

class AudioRenderSource {
 public:
  virtual ~AudioRenderSource() = default;
  // Fills frames interleaved frames. waitForRefills: the caller may be held until buffers handed
  // back to their owner have been refilled, so that what plays does not depend on thread timing.
  virtual void render(float* out, uint32_t frames, bool waitForRefills) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioStatus start() = 0;
  // catchUp: render what is due before pausing (not allowed on a thread the device waits for).
  virtual void pause(bool catchUp) = 0;
  // Renders what has become due; only the virtual device has anything to do.
  virtual void catchUp() {}
};
