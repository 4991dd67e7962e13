#pragma once
// Writes the note charts of a score, one Standard MIDI File per level (1 Easy to 4 Extreme; the
// kids level plays the level-1 chart). The notes follow the tune: the higher the level, the
// finer the rhythmic grid a note may stand on and the shorter a note may be to become a hold.
// Each crash cymbal is a shake. The lane of a note follows the tune's contour: a rise moves
// right, a fall moves left.
//
// The files are made of two tracks. The first carries the tempo, the markers (title, artist,
// id, one per section) and the notes the lanes claim; the second, "INSTRUMENT: Beat", the kick
// and snare for theme scripts that map notes to calls. The file keeps the opening tempo and the
// score's tempo changes are written into where the ticks fall, so one tick is the same length
// all through and every event lands on the timeline's instant to the tick.

#include <cstdint>
#include <vector>

#include "tools/songpack/ScoreTimeline.h"
#include "tools/songpack/SongScore.h"

struct ChartNote {
  double start;     // seconds
  double duration;  // seconds
  int note;         // a MIDI note number the lanes claim
};

class ChartGenerator {
 public:
  static constexpr int kFirstLevel = 1;
  static constexpr int kLastLevel = 4;

  // The note numbers the lanes claim: three lanes left to right, and the shake lane (the centre's
  // second note, so that its hits look like the middle lane's).
  static constexpr int kLeftLaneNote = 60;
  static constexpr int kMiddleLaneNote = 62;
  static constexpr int kRightLaneNote = 64;
  static constexpr int kShakeNote = 65;
  // The notes of the beat track.
  static constexpr int kKickNote = 36;
  static constexpr int kSnareNote = 38;

  static constexpr int kTicksPerQuarter = 960;

  // The notes a level plays, in time order.
  static std::vector<ChartNote> notesForLevel(const ScoreTimeline& timeline, int level);

  // The chart of a level as the bytes of a Standard MIDI File.
  static std::vector<uint8_t> midiForLevel(const SongScore& score, const ScoreTimeline& timeline, int level);
};
