#include "tools/songpack/SongSynthesizer.h"

#include <algorithm>
#include <cmath>

#include "tools/songpack/SynthVoices.h"

namespace {

// The root position chord of a bar, voiced around middle C, with the root doubled on top.
std::vector<int> chordPitches(Chord chord) {
  int root = 48 + chord.root;
  return {root, root + (chord.minor ? 3 : 4), root + 7, root + 12};
}

// A dotted-eighth ping-pong echo of the lead, added to the mix.
void addEcho(StereoBuffer& mix, const StereoBuffer& lead, double delaySeconds) {
  size_t delay = size_t(delaySeconds * mix.sampleRate);
  std::vector<float> left(mix.frames()), right(mix.frames());
  for (size_t i = delay; i < mix.frames(); ++i) {
    size_t from = i - delay;
    left[i] = 0.5f * (lead.left[from] + lead.right[from]) + 0.45f * right[from];
    right[i] = 0.45f * left[from];
  }
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] += lead.left[i] + 0.3f * left[i];
    mix.right[i] += lead.right[i] + 0.3f * right[i];
  }
}

// Brings the loudest sample to 0.7: AAC's rebuilt waveform overshoots the original by a few
// decibels, and the decoded song must not clip. The few drum peaks that stand far above the
// rest are rounded off first (a soft tanh curve), so the song as a whole plays louder.
void master(StereoBuffer& mix) {
  constexpr float kDrive = 1.6f;
  float peak = 0;
  for (size_t i = 0; i < mix.frames(); ++i) peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
  if (peak == 0) return;
  float drive = kDrive / peak, scale = 0.7f / std::tanh(kDrive);
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] = scale * std::tanh(drive * mix.left[i]);
    mix.right[i] = scale * std::tanh(drive * mix.right[i]);
  }
}

}  // namespace

StereoBuffer SongSynthesizer::render(const ScoreTimeline& timeline) {
  size_t frames = size_t(std::ceil((timeline.end + kTailSeconds) * kSampleRate));
  StereoBuffer mix(kSampleRate, frames);
  // Gains set the balance: kick, bass and lead up front, snare a little behind, then pad and hats.
  SynthVoices band(mix);
  for (const TimedHit& hit : timeline.hits) {
    float gain = hit.soft ? 0.45f : 1.0f;
    switch (hit.voice) {
      case DrumVoice::Kick:
        band.kick(hit.time, 0.8f * gain);
        break;
      case DrumVoice::Snare:
        band.snare(hit.time, 1.2f * gain);
        break;
      case DrumVoice::Hat:
        band.hat(hit.time, 0.9f * gain);
        break;
      case DrumVoice::Crash:
        band.crash(hit.time, gain);
        break;
    }
  }
  for (const TimedNote& note : timeline.bass) band.bass(note.start, note.duration * 0.95, note.pitch, 0.9f);
  for (const TimedChord& chord : timeline.chords)
    for (int pitch : chordPitches(chord.chord)) band.pad(chord.start, chord.duration, pitch, 0.065f);

  StereoBuffer lead(kSampleRate, frames);
  SynthVoices singer(lead);
  for (const TimedNote& note : timeline.lead) singer.lead(note.start, note.duration * 0.92, note.pitch, 0.58f);
  addEcho(mix, lead, 0.75 * 60.0 / timeline.openingTempo);

  master(mix);
  return mix;
}
