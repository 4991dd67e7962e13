/*
 * Each voice turns its start time into a frame index, then computes its sound sample by sample
 * from oscillators or noise, shapes it with a decay or envelope, and adds it to the shared buffer
 * through mix(), so overlapping sounds sum. Mono voices reach mix() by way of mixPanned(), while
 * the crash and pad compute left and right separately. The drums all draw from one noise state, so
 * adding, removing or reordering drum calls changes the noise in the later ones. The pitched
 * voices keep all their state in locals and can be called in any order.
 */
#include "tools/songpack/SynthVoices.h"

// Sections: shared helpers (oscillators, filters, mixing), drums, pitched voices.

#include <algorithm>
#include <cmath>

namespace {

// ---- shared helpers ---------------------------------------------------------------------------

constexpr double kTwoPi = 6.283185307179586;

// Pitch 69 is 440 Hz and 12 steps make an octave, so 57 gives 220 Hz.
double frequencyOf(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

// The correction that takes the click out of a saw's jump (polynomial band-limited step).
double polyBlep(double phase, double increment) {
  // Just after the jump the correction climbs from -1 to 0, and just before it from 0 to 1, so the
  // saw passes through 0 on both sides instead of leaping from 1 to -1. The phase must lie in [0,
  // 1) and the increment below 0.5, or the two windows overlap.
  if (phase < increment) {
    double t = phase / increment;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - increment) {
    double t = (phase - 1.0) / increment;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double saw(double phase, double increment) { return 2.0 * phase - 1.0 - polyBlep(phase, increment); }

double wrap(double phase) { return phase - std::floor(phase); }

// A pulse that is high for `width` of each cycle: the difference of two saws.
double pulse(double phase, double increment, double width) {
  // The ramps cancel, leaving two flat levels 1 apart whose average over a cycle is zero, so the
  // pulse adds no constant offset.
  return 0.5 * (saw(phase, increment) - saw(wrap(phase + 1.0 - width), increment));
}

// One-pole low-pass: a coefficient for a cutoff in hertz.
double lowPassCoefficient(double cutoff, int sampleRate) { return 1.0 - std::exp(-kTwoPi * cutoff / sampleRate); }

// Attack, then level 1 until `length`, then a linear release.
double envelope(double t, double attack, double length, double release) {
  if (t < attack) return t / attack;
  if (t < length) return 1.0;
  // With length 0.5 and release 0.04, t = 0.52 gives 0.5; the clamp stops the level going negative
  // after the release.
  return std::max(0.0, 1.0 - (t - length) / release);
}

}  // namespace

// A xorshift step: the state must never be zero, since zero would only produce zero again.
float SynthVoices::noise() {
  noiseState_ ^= noiseState_ << 13;
  noiseState_ ^= noiseState_ >> 17;
  noiseState_ ^= noiseState_ << 5;
  // Dividing the 32-bit state by 2^31 gives 0 to 2, shifted here to -1 to 1.
  return float(noiseState_) / 2147483648.0f - 1.0f;
}

void SynthVoices::mix(size_t frame, float left, float right) {
  // Voices don't limit their length to the buffer, so this check is what cuts off a tail running
  // past the end.
  if (frame >= out_.frames()) return;
  out_.left[frame] += left;
  out_.right[frame] += right;
}

void SynthVoices::mixPanned(size_t frame, float value, float pan) {
  // The squared gains add up to 1, so power stays constant across the pan range; at the centre
  // each side gets about 0.707. A pan outside -1 to 1 would take the root of a negative number.
  mix(frame, value * std::sqrt(0.5f * (1.0f - pan)), value * std::sqrt(0.5f * (1.0f + pan)));
}

// ---- drums ------------------------------------------------------------------------------------

void SynthVoices::kick(double time, float gain) {
  // The time must not be negative, because the frame index is unsigned.
  size_t first = size_t(time * out_.sampleRate);
  size_t count = size_t(0.45 * out_.sampleRate);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    // The frequency falls from 168 Hz towards 48 Hz, so phase is summed step by step; multiplying
    // the current frequency by t would bend the sweep.
    phase += (48.0 + 120.0 * std::exp(-t * 35.0)) / out_.sampleRate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t * 7.0);
    double click = noise() * std::exp(-t * 400.0) * 0.3;
    mixPanned(first + i, float((body + click) * gain), 0.0f);
  }
}

void SynthVoices::snare(double time, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  size_t count = size_t(0.3 * out_.sampleRate);
  double previous = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    double raw = noise();
    double bright = raw - previous;  // a first difference keeps the rattle and drops the rumble
    previous = raw;
    double tone = std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 25.0) * 0.5;
    double rattle = bright * std::exp(-t * 16.0) * 0.45;
    mixPanned(first + i, float((tone + rattle) * gain), -0.1f);
  }
}

void SynthVoices::hat(double time, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  size_t count = size_t(0.09 * out_.sampleRate);
  double previous = 0, previousDifference = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    double raw = noise();
    double difference = raw - previous;
    // A second difference leans further towards the high end than the snare's single one. It can
    // reach 4 in size, which the 0.25 below brings back to 1.
    double bright = difference - previousDifference;
    previous = raw;
    previousDifference = difference;
    mixPanned(first + i, float(bright * std::exp(-t * 55.0) * 0.25 * gain), 0.35f);
  }
}

void SynthVoices::crash(double time, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  size_t count = size_t(2.2 * out_.sampleRate);
  double previousLeft = 0, previousRight = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    // Separate draws for each side keep the channels unrelated, which makes the crash sound wide.
    double left = noise(), right = noise();
    // The middle factor starts at 0 and rises within a few milliseconds, softening the onset.
    double decay = std::exp(-t * 2.2) * (1.0 - std::exp(-t * 400.0)) * 0.3 * gain;
    mix(first + i, float((left - previousLeft) * decay), float((right - previousRight) * decay));
    previousLeft = left;
    previousRight = right;
  }
}

// ---- pitched voices ---------------------------------------------------------------------------

void SynthVoices::bass(double time, double duration, int pitch, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  double release = 0.04;
  // The release is rendered on top of the duration, so the envelope can fall to zero before the
  // loop stops.
  size_t count = size_t((duration + release) * out_.sampleRate);
  double frequency = frequencyOf(pitch);
  double increment = frequency / out_.sampleRate;
  double phase = 0, filtered = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    // The cutoff slides from 1620 Hz down towards 220 Hz, giving a bright pluck that darkens, so
    // the coefficient is recomputed every frame.
    double a = lowPassCoefficient(220.0 + 1400.0 * std::exp(-t * 12.0), out_.sampleRate);
    filtered += a * (saw(phase, increment) - filtered);
    // The sine skips the filter, so the fundamental stays strong as the saw darkens.
    double sub = std::sin(kTwoPi * phase);
    double value = (0.6 * filtered + 0.5 * sub) * envelope(t, 0.005, duration, release);
    mixPanned(first + i, float(value * gain), 0.0f);
    phase = wrap(phase + increment);
  }
}

void SynthVoices::pad(double time, double duration, int pitch, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  double release = 0.5;
  size_t count = size_t((duration + release) * out_.sampleRate);
  double frequency = frequencyOf(pitch);
  // At 440 Hz the sides run at 439.12 and 440.88 Hz, drifting slowly against each other.
  double incrementLeft = frequency * 0.998 / out_.sampleRate, incrementRight = frequency * 1.002 / out_.sampleRate;
  double phaseLeft = 0, phaseRight = 0.37;
  double a = lowPassCoefficient(900.0, out_.sampleRate);
  double left1 = 0, left2 = 0, right1 = 0, right2 = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    double level = envelope(t, 0.4, duration, release) * gain;
    left1 += a * (saw(phaseLeft, incrementLeft) - left1);
    // A second pass through the same low-pass doubles the steepness of the cut.
    left2 += a * (left1 - left2);
    right1 += a * (saw(phaseRight, incrementRight) - right1);
    right2 += a * (right1 - right2);
    mix(first + i, float(left2 * level), float(right2 * level));
    phaseLeft = wrap(phaseLeft + incrementLeft);
    phaseRight = wrap(phaseRight + incrementRight);
  }
}

void SynthVoices::lead(double time, double duration, int pitch, float gain) {
  size_t first = size_t(time * out_.sampleRate);
  double release = 0.1;
  size_t count = size_t((duration + release) * out_.sampleRate);
  double frequency = frequencyOf(pitch);
  double phase = 0, filtered = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / out_.sampleRate;
    // Vibrato creeps in on long notes only.
    double vibrato = 1.0 + 0.004 * std::min(1.0, std::max(0.0, t - 0.2) * 3.0) * std::sin(kTwoPi * 5.5 * t);
    // The vibrato changes the step rather than the phase, so pitch bends without jumps. At full
    // depth 440 Hz swings by about 1.76 Hz either way.
    double increment = frequency * vibrato / out_.sampleRate;
    double a = lowPassCoefficient(2200.0 + 2600.0 * std::exp(-t * 8.0), out_.sampleRate);
    filtered += a * (pulse(phase, increment, 0.3) + 0.3 * saw(phase, increment) - filtered);
    double decay = 0.65 + 0.35 * std::exp(-t * 7.0);
    mixPanned(first + i, float(filtered * decay * envelope(t, 0.01, duration, release) * gain), 0.0f);
    phase = wrap(phase + increment);
  }
}
