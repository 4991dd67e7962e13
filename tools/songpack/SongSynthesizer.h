#pragma once
// Renders a score's timeline to stereo audio: drums, bass, a pad on the chords and the lead with
// a ping-pong echo, mixed, its loudest peaks rounded off, and scaled with room for the encoder's
// overshoot. The same timeline gives the same samples on every run.

#include "tools/songpack/ScoreTimeline.h"
#include "tools/songpack/StereoBuffer.h"

class SongSynthesizer {
 public:
  static constexpr int kSampleRate = 44100;
  // Room after the last bar for the crash and the echoes to die away.
  static constexpr double kTailSeconds = 2.5;

  static StereoBuffer render(const ScoreTimeline& timeline);
};
