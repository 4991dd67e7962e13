#include "tools/songpack/ChartGenerator.h"

// Sections: the rules of the levels, choosing notes, writing the file.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "testing/MidiFileWriter.h"

namespace {

// ---- the rules of the levels ------------------------------------------------------------------

struct LevelRule {
  int grid;        // a note must start on a multiple of this many steps
  int minimumGap;  // steps from the note before
  int holdSteps;   // the shortest tune note played as a hold
  bool snareTaps;  // snare hits in the tune's gaps become notes too
  bool kickTaps;   // and kick hits
};

constexpr std::array<LevelRule, 4> kLevelRules = {{
    {4, 8, 8, false, false},  // Easy: at most a note every two beats
    {4, 4, 6, false, false},  // Medium: the tune's notes on the beat
    {2, 2, 6, true, false},   // Hard: on the eighths, with the backbeat
    {1, 1, 6, true, true},    // Extreme: the whole tune, the backbeat and the kick
}};

// Seconds kept free of taps on either side of a shake: the player's hands are busy shaking.
constexpr double kShakeClearance = 0.3;
// A drum note needs this much room to the tune's notes around it.
constexpr double kDrumRoom = 0.1;
// A hold lets go one step before the next note; a tap lasts half a step, well under the game's
// 0.2 s hold threshold at any tempo the score allows for a tune.
constexpr double kTapSteps = 0.5;

constexpr std::array<int, 3> kLaneNotes = {ChartGenerator::kLeftLaneNote, ChartGenerator::kMiddleLaneNote,
                                           ChartGenerator::kRightLaneNote};

// ---- choosing notes ---------------------------------------------------------------------------

int nextLane(int lane, int interval) {
  int move = interval >= 5 ? 2 : interval > 0 ? 1 : interval <= -5 ? -2 : interval < 0 ? -1 : 0;
  return std::clamp(lane + move, 0, 2);
}

bool nearAny(const std::vector<double>& shakes, double start, double end) {
  return std::any_of(shakes.begin(), shakes.end(),
                     [&](double shake) { return start < shake + kShakeClearance && end > shake - kShakeClearance; });
}

}  // namespace

std::vector<ChartNote> ChartGenerator::notesForLevel(const ScoreTimeline& timeline, int level) {
  const LevelRule& rule = kLevelRules[size_t(std::clamp(level, kFirstLevel, kLastLevel) - kFirstLevel)];
  std::vector<double> shakes;
  for (const TimedHit& hit : timeline.hits)
    if (hit.voice == DrumVoice::Crash) shakes.push_back(hit.time);

  std::vector<ChartNote> notes;
  int lane = 1;
  int previousPitch = -1;
  double previousStart = -1e9;
  for (const TimedNote& tune : timeline.lead) {
    if (tune.step % rule.grid != 0) continue;
    if (tune.start - previousStart < (rule.minimumGap - 0.01) * tune.stepSeconds) continue;
    bool hold = tune.lengthSteps >= rule.holdSteps;
    double duration = (hold ? tune.lengthSteps - 1 : kTapSteps) * tune.stepSeconds;
    if (nearAny(shakes, tune.start, tune.start + duration)) continue;
    if (previousPitch >= 0) lane = nextLane(lane, tune.pitch - previousPitch);
    notes.push_back({tune.start, duration, kLaneNotes[size_t(lane)]});
    previousPitch = tune.pitch;
    previousStart = tune.start;
  }

  // Drum hits fill the gaps of the tune, from its first note to its last; the tune's own notes
  // come first.
  size_t tuneNotes = notes.size();
  double tuneStart = notes.empty() ? 0 : notes.front().start;
  double tuneEnd = notes.empty() ? 0 : notes.back().start + notes.back().duration;
  double tap = kTapSteps * 60.0 / timeline.openingTempo / 4.0;
  size_t next = 0;  // the first tune note that ends after the hit
  double previousDrum = -1e9;
  for (const TimedHit& hit : timeline.hits) {
    bool wanted = !hit.soft && ((hit.voice == DrumVoice::Snare && rule.snareTaps) ||
                                (hit.voice == DrumVoice::Kick && rule.kickTaps));
    if (!wanted || hit.time < tuneStart || hit.time > tuneEnd) continue;
    while (next < tuneNotes && notes[next].start + notes[next].duration + kDrumRoom <= hit.time) ++next;
    bool crowded =
        (next < tuneNotes && notes[next].start - kDrumRoom < hit.time) || hit.time - previousDrum < kDrumRoom;
    if (crowded || nearAny(shakes, hit.time, hit.time + tap)) continue;
    notes.push_back({hit.time, tap, hit.voice == DrumVoice::Kick ? kLeftLaneNote : kMiddleLaneNote});
    previousDrum = hit.time;
  }

  double shakeLength = kTapSteps * 60.0 / timeline.openingTempo / 4.0;
  for (double shake : shakes) notes.push_back({shake, shakeLength, kShakeNote});
  std::stable_sort(notes.begin(), notes.end(),
                   [](const ChartNote& a, const ChartNote& b) { return a.start < b.start; });
  return notes;
}

// ---- writing the file -------------------------------------------------------------------------

namespace {

struct TrackEvent {
  enum Kind { Marker, NoteOff, NoteOn };  // the order of events that share a tick
  int64_t tick;
  Kind kind;
  int note;
  int velocity;
  std::string text;
};

class TrackWriter {
 public:
  explicit TrackWriter(double ticksPerSecond) : ticksPerSecond_(ticksPerSecond) {}

  void marker(double time, std::string text) {
    events_.push_back({tick(time), TrackEvent::Marker, 0, 0, std::move(text)});
  }
  void note(double start, double duration, int note, int velocity) {
    events_.push_back({tick(start), TrackEvent::NoteOn, note, velocity, {}});
    events_.push_back({std::max(tick(start + duration), tick(start) + 1), TrackEvent::NoteOff, note, 0, {}});
  }

  void writeTo(MidiFileWriter& midi) {
    std::stable_sort(events_.begin(), events_.end(), [](const TrackEvent& a, const TrackEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.kind < b.kind;
    });
    int64_t last = 0;
    for (const TrackEvent& event : events_) {
      uint32_t delta = uint32_t(event.tick - last);
      last = event.tick;
      if (event.kind == TrackEvent::Marker)
        midi.marker(delta, event.text);
      else if (event.kind == TrackEvent::NoteOn)
        midi.noteOn(delta, 0, event.note, event.velocity);
      else
        midi.noteOff(delta, 0, event.note);
    }
    midi.endOfTrack(0);
  }

 private:
  int64_t tick(double seconds) const { return std::llround(seconds * ticksPerSecond_); }

  double ticksPerSecond_;
  std::vector<TrackEvent> events_;
};

}  // namespace

std::vector<uint8_t> ChartGenerator::midiForLevel(const SongScore& score, const ScoreTimeline& timeline, int level) {
  uint32_t microsecondsPerQuarter = uint32_t(std::lround(60e6 / timeline.openingTempo));
  // The tempo the reader will see, so that its times are the timeline's to the tick.
  double ticksPerSecond = kTicksPerQuarter * 1e6 / microsecondsPerQuarter;
  MidiFileWriter midi(1, kTicksPerQuarter);

  midi.track().tempo(0, microsecondsPerQuarter).meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
  TrackWriter play(ticksPerSecond);
  play.marker(0, "TITLE: " + score.title);
  play.marker(0, "ARTIST: " + score.artist);
  play.marker(0, "ID: " + std::to_string(score.idMajor) + " " + std::to_string(score.idMinor));
  for (const TimedSection& section : timeline.sections) play.marker(section.start, section.name);
  for (const ChartNote& note : notesForLevel(timeline, level))
    play.note(note.start, note.duration, note.note, note.note == kShakeNote ? 127 : 100);
  play.writeTo(midi);

  midi.track();
  TrackWriter beat(ticksPerSecond);
  beat.marker(0, "INSTRUMENT: Beat");
  double hitLength = kTapSteps * 60.0 / timeline.openingTempo / 4.0;
  for (const TimedHit& hit : timeline.hits) {
    if (hit.voice == DrumVoice::Kick || hit.voice == DrumVoice::Snare)
      beat.note(hit.time, hitLength, hit.voice == DrumVoice::Kick ? kKickNote : kSnareNote, hit.soft ? 60 : 110);
  }
  beat.writeTo(midi);
  return midi.bytes();
}
