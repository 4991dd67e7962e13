/*
 * Builds small tracks event by event and checks what the instrument makes of them: paired notes,
 * lanes, marker effects, window queries and script calls. The constructor does the scan, so most
 * tests only construct an instrument and read it. The last test loads a bundled song and compares
 * the instrument's notes with the chart's own note-ons.
 */
#include "gameplay/BBHInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gameplay/BBHLuaCallGameEntity.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHTrack.h"
#include "songs/Midi/KBMidiFile.h"

namespace {

// The text matters only to markers, so its default lets a note event be written with three values.
struct Event {
  int32_t type;
  double time;
  int32_t note;
  std::string text = {};
};

Ref<KBMidiTrack> trackOf(std::initializer_list<Event> events) {
  auto track = makeRef<KBMidiTrack>();
  for (const Event& e : events) {
    auto event = makeRef<KBMidiEvent>();
    event->setType(e.type);
    event->setTime(e.time);
    event->setNote(e.note);
    // Every event gets the same velocity and channel; the script-call test looks for this 100 and
    // 9 in the parameters.
    event->setVelocity(100);
    event->setChannel(9);
    event->setText(e.text);
    track->addEvent(event);
  }
  return track;
}

constexpr int32_t on = BBHInstrument::kNoteOn, off = BBHInstrument::kNoteOff, marker = BBHInstrument::kMarker;

// The Ref made by the cast ends with this statement, so the returned reference is good only while
// the array holds the tap.
BBHTap& tapAt(const Ref<NSArray>& taps, NSUInteger index) { return *castRef<BBHTap>(taps->objectAtIndex(index)); }

int32_t intAttribute(const BBHTap& tap, const char* key) { return castRef<NSNumber>(tap.attributeForKey(key))->intValue(); }

}  // namespace

TEST(BBHInstrument, ANoteOffClosesEveryOpenNoteOfItsPitchInNoteOffOrder) {
  const auto instrument = makeRef<BBHInstrument>(trackOf({
      {on, 1.0, 60}, {on, 1.5, 60}, {on, 1.6, 62}, {off, 1.8, 62}, {off, 2.0, 60}, {on, 3.0, 61},
  }));
  const Ref<NSArray> taps = instrument->taps();
  // The note still open at the end is dropped.
  ASSERT_EQ(taps->count(), 3u);
  // Pitch 62 started last but ended first, at 1.8, so it leads the list.
  EXPECT_EQ(tapAt(taps, 0).note(), 62);
  // 1.8 - 1.6 is not exactly 0.2 in binary floating point, hence the tolerance; the whole and half
  // seconds below are exact.
  EXPECT_NEAR(tapAt(taps, 0).duration(), 0.2, 1e-12);
  // The single note-off at 2.0 closes both notes of pitch 60, the earlier start first: 2.0 - 1.0 =
  // 1.0 and 2.0 - 1.5 = 0.5.
  EXPECT_EQ(tapAt(taps, 1).startTime(), 1.0);
  EXPECT_EQ(tapAt(taps, 1).duration(), 1.0);
  EXPECT_EQ(tapAt(taps, 2).startTime(), 1.5);
  EXPECT_EQ(tapAt(taps, 2).duration(), 0.5);
  EXPECT_EQ(instrument->instrumentName()->utf8(), "Tap");
  EXPECT_FALSE(instrument->isGamePlayDriver());
}

TEST(BBHInstrument, TheLaneIndexComesFromThePitchClass) {
  const int32_t expected[12] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0, 0};
  // Octaves 0 and 5 cover the notes 0 to 11 and 60 to 71, so 2 and 62 must share a lane.
  for (int32_t octave : {0, 5}) {
    for (int32_t pitchClass = 0; pitchClass < 12; ++pitchClass) {
      const int32_t note = octave * 12 + pitchClass;
      const auto instrument = makeRef<BBHInstrument>(trackOf({{on, 0, note}, {off, 1, note}}));
      ASSERT_EQ(instrument->taps()->count(), 1u);
      EXPECT_EQ(intAttribute(tapAt(instrument->taps(), 0), "columnIndex"), expected[pitchClass]) << note;
      EXPECT_EQ(intAttribute(tapAt(instrument->taps(), 0), "note"), note);
    }
  }
}

TEST(BBHInstrument, MarkersNameTheInstrumentAndAGameDriverHasNoNotes) {
  const auto named = makeRef<BBHInstrument>(
      trackOf({{marker, 0, 0, "INSTRUMENT:  Drums \t"}, {on, 1, 36}, {off, 2, 36}}));
  // The spaces and the tab around the name are trimmed, and the note after the marker still counts
  // because this kind of marker does not end the scan.
  EXPECT_EQ(named->instrumentName()->utf8(), "Drums");
  EXPECT_EQ(named->taps()->count(), 1u);

  const auto driver = makeRef<BBHInstrument>(
      trackOf({{on, 0.5, 36}, {off, 0.7, 36}, {marker, 1, 0, "GAMEDRIVER: Lights"}, {on, 2, 36}, {off, 3, 36}}));
  EXPECT_TRUE(driver->isGamePlayDriver());
  EXPECT_EQ(driver->instrumentName()->utf8(), "Lights");
  // Even the note finished at 0.7, before the marker, is gone, because the constructor drops the
  // whole array.
  EXPECT_FALSE(driver->taps());
  // The scan ended at the marker: only the note before it.
  const auto written = NSMutableArray::array();
  // A driver keeps no taps itself but still writes them to an array that it is given.
  driver->writeTapsToArray(written);
  EXPECT_EQ(written->count(), 1u);
}

TEST(BBHInstrument, EachWriteGivesAnIndependentEqualSet) {
  const auto instrument = makeRef<BBHInstrument>(trackOf({{on, 1, 60}, {off, 2, 60}, {on, 3, 64}, {off, 4, 64}}));
  const auto first = NSMutableArray::array(), second = NSMutableArray::array();
  instrument->writeTapsToArray(first);
  instrument->writeTapsToArray(second);
  ASSERT_EQ(first->count(), 2u);
  ASSERT_EQ(second->count(), 2u);
  for (NSUInteger i = 0; i < 2; ++i) {
    // The values agree but the objects differ, since each scan makes new taps.
    EXPECT_NE(first->objectAtIndex(i).get(), second->objectAtIndex(i).get());
    EXPECT_EQ(tapAt(first, i).startTime(), tapAt(second, i).startTime());
    EXPECT_EQ(tapAt(first, i).duration(), tapAt(second, i).duration());
  }
  // A change to the first set must not show in the second, whose start stays at 1.0.
  tapAt(first, 0).setStartTime(99);
  EXPECT_EQ(tapAt(second, 0).startTime(), 1.0);
}

TEST(BBHInstrument, TapsFromTimeIncludeBothEnds) {
  // Notes 1–2 and 3–4.
  const auto instrument = makeRef<BBHInstrument>(trackOf({{on, 1, 60}, {off, 2, 60}, {on, 3, 64}, {off, 4, 64}}));
  struct Case {
    double start, duration;
    size_t count;
  };
  // The first three windows touch a note exactly at its edge: 2 ends the first note, 3 starts the
  // second and 1 starts the first. The last two miss narrowly, one beginning just after 4 and one
  // stopping just before 1.
  for (const Case& c : {Case{2, 0, 1}, Case{2, 1, 2}, Case{0, 1, 1}, Case{4.0001, 5, 0}, Case{0, 0.999, 0}}) {
    EXPECT_EQ(instrument->tapsFromTimeDuration(c.start, c.duration)->count(), c.count) << c.start << "+" << c.duration;
  }
}

TEST(BBHInstrument, MappedNotesBecomeScriptCallsAtTheirTimes) {
  // The last note-on, at 5, has no note-off and must give no call.
  const auto instrument = makeRef<BBHInstrument>(trackOf({{on, 1, 36}, {on, 1.2, 38}, {off, 1.5, 36}, {off, 1.6, 38}, {on, 5, 36}}));
  const auto mappers = NSArray::arrayWithObjects({
      id(BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(36, "kick"_ns)),
      id(BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(38, "snare"_ns)),
      id(BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(36, "flash"_ns)),
  });
  const Ref<NSArray> calls = instrument->gameEntitiesByApplyingEventMappers(mappers);
  ASSERT_EQ(calls->count(), 3u);
  std::vector<std::string> functions;
  for (const id& object : *calls) functions.push_back(castRef<BBHLuaCallGameEntity>(object)->functionName()->utf8());
  // Two mappers share note 36, which closes first at 1.5, so its calls come in mapper order before
  // the one for note 38, closed at 1.6.
  EXPECT_EQ(functions, (std::vector<std::string>{"kick", "flash", "snare"}));
  const auto kick = castRef<BBHLuaCallGameEntity>(calls->objectAtIndex(0));
  // The call fires at the note's start, not at its note-off; the length 1.5 - 1 travels in the
  // parameters.
  EXPECT_EQ(kick->fireTime(), 1.0);
  EXPECT_EQ(castRef<NSNumber>(kick->params()->objectForKey("duration"))->doubleValue(), 0.5);
  EXPECT_EQ(castRef<NSNumber>(kick->params()->objectForKey("velocity"))->intValue(), 100);
  EXPECT_EQ(castRef<NSNumber>(kick->params()->objectForKey("channel"))->intValue(), 9);
}

TEST(BBHInstrument, TheBundledSongsLevelTwoChartGivesItsNotes) {
  // The cast at the end needs this maker in place, whatever was installed before the test ran.
  BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack);
  // Without the variable the song is looked for under the working directory.
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  const auto song = BBHTrack::createWithContentsOfDirectory(std::string(source ? source : ".") +
                                                            "/resources/Tracks/paperlanterns.track");
  ASSERT_TRUE(song);
  const auto chart = castRef<KBMidiFile>(song->midiFiles()->objectForKey(NSNumber::numberWithInt(2)));
  ASSERT_TRUE(chart);
  size_t notes = 0;
  for (const Ref<KBMidiTrack>& track : chart->tracks()) {
    std::vector<double> onTimes;
    for (const auto& event : track->events()) {
      if (event->type() == on) onTimes.push_back(event->time());
    }
    const auto instrument = makeRef<BBHInstrument>(track);
    // A game driver's taps are null, so it has to be passed over before the loop below
    // dereferences them.
    if (instrument->isGamePlayDriver()) continue;
    std::vector<double> starts;
    for (const id& object : *instrument->taps()) {
      const auto tap = castRef<BBHTap>(object);
      EXPECT_GT(tap->duration(), 0.0);
      starts.push_back(tap->startTime());
    }
    // Taps come in note-off order and the note-ons in track order, so both are sorted first. Equal
    // lists then mean that every note-on was closed exactly once.
    std::sort(starts.begin(), starts.end());
    std::sort(onTimes.begin(), onTimes.end());
    EXPECT_EQ(starts, onTimes);
    notes += starts.size();
  }
  // Without this a chart with no notes, or with drivers only, would pass the loop unnoticed.
  EXPECT_GT(notes, 50u);
  song->selectDifficultyLevel(NSNumber::numberWithInt(2));
  ASSERT_GT(song->instruments()->count(), 0u);
  EXPECT_TRUE(dynamic_cast<BBHInstrument*>(song->instruments()->objectAtIndex(0).get()));
}
