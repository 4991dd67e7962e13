#pragma once
// The time a virtual output device follows: seconds on some monotonic clock.

class AudioTimeSource {
 public:
  virtual ~AudioTimeSource() = default;
  virtual double now() const = 0;
};
