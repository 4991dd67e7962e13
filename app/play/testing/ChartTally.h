#pragma once
// For the play tests: the bundled song's chart as the bundled theme's lanes take it, and the
// results a game gives by the scoring rules, kept apart from the player's own code.

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "gameplay/BBHInstrument.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/ScoringTally.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHTrack.h"

// What the bundled theme's lanes claim: three touch lanes ending on the hit line and the shake
// lane (shaken to the right). With shakes off, a note goes to the lane of its pitch class.
struct ThemeLane {
  int pitch;
  float x, y;  // the hit line
};
inline constexpr ThemeLane kOnePlayerLanes[] = {{60, 70, 420}, {62, 160, 420}, {64, 250, 420}};
inline constexpr ThemeLane kLowerPlayerLanes[] = {{60, 70, 430}, {62, 160, 430}, {64, 250, 430}};
inline constexpr int kShakePitch = 65;
inline constexpr double kShortestHold = 0.2;

struct ChartNote {
  double start, duration;
  int pitch;
  bool shake = false;
  const ThemeLane* lane = nullptr;  // null for a shake note
  bool hold() const { return !shake && duration >= kShortestHold; }
};

// The notes of the level that a lane claims, by start time.
inline std::vector<ChartNote> chartNotes(int level, bool shakesDisabled, const ThemeLane (&lanes)[3]) {
  const auto track = BBHTrack::createWithContentsOfDirectory(std::string(std::getenv("BOPBOP_SOURCE_DIR")) +
                                                             "/resources/Tracks/paperlanterns.track");
  track->selectDifficultyLevel(NSNumber::numberWithInt(level));
  auto* instrument = dynamic_cast<BBHInstrument*>(track->instruments()->objectAtIndex(0).get());
  const auto taps = NSMutableArray::array();
  instrument->writeTapsToArray(taps);
  std::vector<ChartNote> notes;
  for (const id& object : *taps) {
    const auto* tap = dynamic_cast<const BBHTap*>(object.get());
    const int pitch = castRef<NSNumber>(tap->attributeForKey("note"))->intValue();
    ChartNote note{tap->startTime(), tap->duration(), pitch};
    const int column = castRef<NSNumber>(tap->attributeForKey("columnIndex"))->intValue();
    for (const ThemeLane& lane : lanes) {
      if (lane.pitch == pitch || (shakesDisabled && (lane.pitch % 12) / 2 == column)) {
        note.lane = &lane;
        break;
      }
    }
    note.shake = !shakesDisabled && pitch == kShakePitch;
    if (note.lane || note.shake) notes.push_back(note);
  }
  std::stable_sort(notes.begin(), notes.end(), [](const ChartNote& a, const ChartNote& b) { return a.start < b.start; });
  return notes;
}

// The script line that plays a note perfectly.
inline std::string scriptLine(const ChartNote& note) {
  char line[96];
  if (note.shake) {
    std::snprintf(line, sizeof line, "%.6f shake right\n", note.start);
  } else if (note.hold()) {
    std::snprintf(line, sizeof line, "%.6f hold %g %g %.6f\n", note.start, note.lane->x, note.lane->y, note.duration);
  } else {
    std::snprintf(line, sizeof line, "%.6f tap %g %g\n", note.start, note.lane->x, note.lane->y);
  }
  return line;
}

// Hold points a perfect hold earns: 1000 a second held, give or take two frames of the heartbeat.
inline constexpr int kHoldPointsSlack = 70;
inline int holdPoints(const std::vector<ChartNote>& notes, int& slack) {
  double points = 0;
  slack = 0;
  for (const ChartNote& note : notes) {
    if (!note.hold()) continue;
    points += 1000.0 * note.duration;
    slack += kHoldPointsSlack;
  }
  return int(points);
}
