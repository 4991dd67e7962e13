#pragma once
// A score laid out in seconds: every play of the arrangement one after the other, each bar at its
// play's tempo. The chart writer and the synthesizer both read this, so the notes of the charts
// and the sounds of the audio fall at the same instants.

#include <string>
#include <vector>

#include "tools/songpack/SongScore.h"

struct TimedNote {
  double start;        // seconds
  double duration;     // seconds
  double stepSeconds;  // the length of a sixteenth step at this note's tempo
  int step;            // 0..15 within its bar
  int lengthSteps;
  int pitch;
};

struct TimedHit {
  double time;
  DrumVoice voice;
  bool soft;
};

struct TimedChord {
  double start;
  double duration;
  Chord chord;
};

struct TimedSection {
  double start;
  std::string name;
};

struct ScoreTimeline {
  std::vector<TimedNote> lead;
  std::vector<TimedNote> bass;
  std::vector<TimedHit> hits;  // in time order
  std::vector<TimedChord> chords;
  std::vector<TimedSection> sections;
  double openingTempo = 0;  // beats per minute of the first play
  double end = 0;           // seconds: the end of the last bar

  static ScoreTimeline fromScore(const SongScore& score);
};
