/*
 * Replays a chart track's events in order, holding notes open until a note-off of their pitch
 * arrives. The same pairing feeds two outputs: the taps, gathered at construction, and argument
 * dictionaries that become script calls wherever a mapper's note matches. Markers met during the
 * tap scan set the name and can end that scan, so the scan also decides whether the instrument
 * keeps its taps.
 */
#include "gameplay/BBHInstrument.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "gameplay/BBHLuaCallGameEntity.h"
#include "gameplay/BBHMidiEventToGameEventMapper.h"
#include "gameplay/BBHTap.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// The lane of a pitch class: D and F the second lane, D sharp and E the third, the rest the first.
int32_t columnIndexOfNote(int32_t note) {
  // The remainder of a negative number is negative in C++, so 12 is added before the second
  // remainder: -1 becomes 11 and gets lane 0.
  switch (((note % 12) + 12) % 12) {
    case 2: case 5: return 1;
    case 3: case 4: return 2;
    default: return 0;
  }
}

std::string_view trimmedWhiteSpace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\v\f");
  // Blank text has to leave here, since substr throws when its start lies past the end.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r\v\f") - first + 1);
}

int32_t noteOf(const NSDictionary& note) {
  const auto number = castRef<NSNumber>(note.objectForKey("note"));
  // A missing or non-numeric entry reads as -1, so callers can compare without a null check.
  return number ? number->intValue() : -1;
}

// The track's notes as script arguments, in the order of their note-offs; notes still open at
// the end are dropped.
std::vector<Ref<NSMutableDictionary>> finishedNotes(const KBMidiTrack& track) {
  std::vector<Ref<NSMutableDictionary>> open, finished;
  for (const Ref<KBMidiEvent>& event : track.events()) {
    if (event->type() == BBHInstrument::kNoteOn) {
      auto note = NSMutableDictionary::dictionary();
      note->setObjectForKey(NSNumber::numberWithDouble(event->time()), "time");
      note->setObjectForKey(NSNumber::numberWithInt(event->note()), "note");
      note->setObjectForKey(NSNumber::numberWithInt(event->velocity()), "velocity");
      note->setObjectForKey(NSNumber::numberWithInt(event->channel()), "channel");
      open.push_back(note);
    } else if (event->type() == BBHInstrument::kNoteOff) {
      // The predicate finishes the note as well as choosing it: the reference goes into finished
      // before erase_if drops it from open. A note from 1.0 to 1.5 gets the duration 0.5.
      std::erase_if(open, [&](const Ref<NSMutableDictionary>& note) {
        if (noteOf(*note) != event->note()) return false;
        const double start = castRef<NSNumber>(note->objectForKey("time"))->doubleValue();
        note->setObjectForKey(NSNumber::numberWithDouble(event->time() - start), "duration");
        finished.push_back(note);
        return true;
      });
    }
  }
  return finished;
}

}  // namespace

BBHInstrument::BBHInstrument(const Ref<KBMidiTrack>& track) : midiTrack_(track) {
  taps_ = NSMutableArray::array();
  writeTapsToArray(taps_);
  // The flag is known only after the scan, so notes gathered before a game-driver marker are
  // dropped here. A null track leaves an empty array, not null.
  if (gamePlayDriver_) taps_ = nullptr;
}

id BBHInstrument::instrumentWithMidiTrack(const Ref<KBMidiTrack>& track) { return makeRef<BBHInstrument>(track); }

void BBHInstrument::setInstrumentName(const Ref<NSString>& name) {
  // The copy keeps the name apart from a mutable string that its owner may go on changing.
  instrumentName_ = name ? castRef<NSString>(name->copy()) : nullptr;
}

bool BBHInstrument::readMarker(const std::string& text) {
  static constexpr std::string_view kInstrument = "INSTRUMENT:", kGameDriver = "GAMEDRIVER:";
  const std::string_view marker = text;
  for (const std::string_view prefix : {kInstrument, kGameDriver}) {
    if (!marker.starts_with(prefix)) continue;
    instrumentName_ = NSString::stringWithUTF8String(trimmedWhiteSpace(marker.substr(prefix.size())));
    // Nothing sets this flag back to false, so once a driver marker is read the instrument stays a
    // driver.
    if (prefix == kGameDriver) gamePlayDriver_ = true;
    return prefix == kGameDriver;
  }
  return false;
}

void BBHInstrument::writeTapsToArray(const Ref<NSMutableArray>& taps) {
  // Each scan starts from the default name, so a name given through setInstrumentName does not
  // survive this call, even with a null track.
  instrumentName_ = NSString::stringWithUTF8String("Tap");
  if (!midiTrack_ || !taps) return;
  std::vector<Ref<BBHTap>> open;
  for (const Ref<KBMidiEvent>& event : midiTrack_->events()) {
    if (event->type() == kNoteOn) {
      auto tap = makeRef<BBHTap>();
      tap->setStartTime(event->time());
      tap->setAttributeForKey(NSNumber::numberWithInt(event->note()), "note");
      // This list alone holds an unfinished tap, so one without a note-off vanishes when the scan
      // ends.
      open.push_back(tap);
    } else if (event->type() == kNoteOff) {
      // A note-off closes every open note of its pitch.
      std::erase_if(open, [&](const Ref<BBHTap>& tap) {
        if (tap->note() != event->note()) return false;
        tap->setDuration(event->time() - tap->startTime());
        tap->setAttributeForKey(NSNumber::numberWithInt(event->note()), "note");
        tap->setAttributeForKey(NSNumber::numberWithInt(columnIndexOfNote(event->note())), "columnIndex");
        taps->addObject(tap);
        return true;
      });
    } else if (event->type() == kMarker && readMarker(event->text())) {
      return;
    }
  }
}

Ref<NSArray> BBHInstrument::gameEntitiesByApplyingEventMappers(const Ref<NSArray>& mappers) {
  auto entities = NSMutableArray::array();
  if (!midiTrack_ || !mappers) return entities;
  // finishedNotes ignores markers, so a game driver's notes after its marker still become calls,
  // although the tap scan stops there.
  for (const Ref<NSMutableDictionary>& note : finishedNotes(*midiTrack_)) {
    for (const id& object : *mappers) {
      const auto mapper = castRef<BBHMidiEventToGameEventMapper>(object);
      // Several mappers may share a note, and each gets a call. The calls follow the note-offs and
      // then the mappers, so they are not sorted by fire time.
      if (!mapper || mapper->note() != noteOf(*note)) continue;
      auto call = makeRef<BBHLuaCallGameEntity>();
      call->setFireTime(castRef<NSNumber>(note->objectForKey("time"))->doubleValue());
      call->setFunctionName(mapper->functionName());
      call->setParams(note);
      entities->addObject(call);
    }
  }
  return entities;
}

Ref<NSArray> BBHInstrument::tapsFromTimeDuration(double start, double duration) const {
  auto found = NSMutableArray::array();
  if (!taps_) return found;
  for (const id& object : *taps_) {
    const auto tap = castRef<BBHTap>(object);
    // Two spans meet when each starts no later than the other ends, so a note from 1 to 2 is found
    // by a window from 2 to 3.
    if (tap && tap->startTime() + tap->duration() >= start && tap->startTime() <= start + duration) {
      found->addObject(tap);
    }
  }
  return found;
}

namespace {
// The song makes its instruments through this maker from now on.
[[maybe_unused]] const bool makerInstalled = (BBHTrackInstrument::setMaker(&BBHInstrument::instrumentWithMidiTrack), true);
}  // namespace

BOPBOP_REGISTER(BBHInstrument) {
  using I = BBHInstrument;
  cls.scriptable();
  cls.property<&I::taps>("taps");
  cls.property<&I::instrumentName, &I::setInstrumentName>("instrumentName", {.storage = PropertyStorage::Copy});
  // Setting another track does not scan it: taps and the name still come from the earlier one
  // until writeTapsToArray runs, and that fills only the array it is given.
  cls.property<&I::midiTrack, &I::setMidiTrack>("midiTrack");
  cls.property<&I::isGamePlayDriver>("isGamePlayDriver");
  cls.method<&I::writeTapsToArray>("writeTapsToArray:");
  cls.method<&I::gameEntitiesByApplyingEventMappers>("gameEntitiesByApplyingEventMappers:");
  cls.method<&I::tapsFromTimeDuration>("tapsFromTime:duration:");
}
