/*
 * Walks the plays of a score in order and gives each note, drum hit, chord and section an absolute
 * time in seconds. A single running clock moves on by one bar's length at a time, so a change of
 * tempo between plays shifts all that follows. Drum hits are sorted at the end.
 */
#include "tools/songpack/ScoreTimeline.h"

#include <algorithm>

namespace {

void addNotes(std::vector<TimedNote>& out, const std::vector<ScoreNote>& notes, double barStart, double step) {
  for (const ScoreNote& note : notes)
    out.push_back({barStart + note.step * step, note.length * step, step, note.step, note.length, note.pitch});
}

}  // namespace

ScoreTimeline ScoreTimeline::fromScore(const SongScore& score) {
  ScoreTimeline timeline;
  timeline.openingTempo = score.plays.empty() ? 0 : score.plays.front().tempo;
  double time = 0;
  for (const ScorePlay& play : score.plays) {
    const ScoreSection& section = score.sections[play.section];
    // A quarter note lasts 60 / tempo seconds and holds four steps: at 120 beats per minute a step
    // is 0.125 seconds.
    double step = 60.0 / play.tempo / 4.0;
    timeline.sections.push_back({time, section.name});
    for (const ScoreBar& bar : section.bars) {
      addNotes(timeline.lead, bar.lead, time, step);
      addNotes(timeline.bass, bar.bass, time, step);
      if (bar.crash) timeline.hits.push_back({time, DrumVoice::Crash, false});
      for (const DrumHit& hit : bar.drums) timeline.hits.push_back({time + hit.step * step, hit.voice, hit.soft});
      timeline.chords.push_back({time, SongScore::kStepsPerBar * step, bar.chord});
      time += SongScore::kStepsPerBar * step;
    }
  }
  // A bar's crash is added ahead of its drums, whatever their steps, so the list needs sorting.
  // The stable sort keeps hits at the same instant in the order they were added, crash first.
  std::stable_sort(timeline.hits.begin(), timeline.hits.end(),
                   [](const TimedHit& a, const TimedHit& b) { return a.time < b.time; });
  timeline.end = time;
  return timeline;
}
