#pragma once
// A song written as a score text (the format is described at the top of each song's score.txt):
// drum patterns, basslines over chords and a tune, in sections of bars of 16 sixteenth steps,
// played in an arrangement with tempo changes. Patterns are resolved while parsing, so every bar
// carries its own hits and notes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class DrumVoice { Kick, Snare, Hat, Crash };

struct DrumHit {
  int step;  // 0..15 within the bar
  DrumVoice voice;
  bool soft;
};

struct ScoreNote {
  int step;    // 0..15 within the bar
  int length;  // in steps, within the bar
  int pitch;   // MIDI note number
};

struct Chord {
  int root;  // pitch class 0..11
  bool minor;
};

struct ScoreBar {
  Chord chord;
  std::vector<DrumHit> drums;
  std::vector<ScoreNote> bass;
  std::vector<ScoreNote> lead;
  bool crash = false;
};

struct ScoreSection {
  std::string name;
  std::vector<ScoreBar> bars;
};

struct ScorePlay {
  size_t section;  // index into sections
  double tempo;    // beats per minute, carried over from the play before when not given
};

struct SongScore {
  static constexpr int kStepsPerBar = 16;

  std::string title;
  std::string artist;
  int idMajor = 0;
  int idMinor = 0;
  std::vector<ScoreSection> sections;
  std::vector<ScorePlay> plays;

  // The score, or nothing with `error` set to "line N: what is wrong".
  static std::optional<SongScore> parse(std::string_view text, std::string* error);
  static std::optional<SongScore> parseFile(const std::string& path, std::string* error);
};
