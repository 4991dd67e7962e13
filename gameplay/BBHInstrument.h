#pragma once
// One track of the selected level's chart turned into the notes the players play and into the
// timed script calls of the notes that the theme has mapped to functions. The song makes one per
// chart track through the maker this class installs when the gameplay library loads.

#include <cstdint>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHTrackInstrument.h"
#include "songs/Midi/KBMidiTrack.h"

class BBHInstrument : public NSObject, public BBHTrackInstrument {
  BOPBOP_CLASS(BBHInstrument, NSObject)

  // A chart track's events: 0 note on, 1 note off, 2 marker.
  static constexpr int32_t kNoteOn = 0, kNoteOff = 1, kMarker = 2;

  BBHInstrument() = default;
  // initWithMidiTrack: keeps the track and writes its notes; a game-play driver keeps none.
  explicit BBHInstrument(const Ref<KBMidiTrack>& track);
  // The maker the song calls.
  static id instrumentWithMidiTrack(const Ref<KBMidiTrack>& track);

  // Appends new note objects, a set of the caller's own, in the order of their note-offs.
  virtual void writeTapsToArray(const Ref<NSMutableArray>& taps);
  // The script-call entities of the notes that the mappers match, one per note and mapper.
  virtual Ref<NSArray> gameEntitiesByApplyingEventMappers(const Ref<NSArray>& mappers);
  // The notes of `taps` that end at or after `start` and start at or before start + duration.
  Ref<NSArray> tapsFromTimeDuration(double start, double duration) const;

  Ref<NSMutableArray> taps() const override { return taps_; }
  bool isGamePlayDriver() const override { return gamePlayDriver_; }
  const Ref<NSString>& instrumentName() const noexcept { return instrumentName_; }
  void setInstrumentName(const Ref<NSString>& name);
  const Ref<KBMidiTrack>& midiTrack() const noexcept { return midiTrack_; }
  void setMidiTrack(const Ref<KBMidiTrack>& track) { midiTrack_ = track; }

 private:
  // "INSTRUMENT:" names the instrument; "GAMEDRIVER:" names it too and ends the scan (true).
  bool readMarker(const std::string& text);

  Ref<NSString> instrumentName_ = NSString::stringWithUTF8String("Tap");
  Ref<KBMidiTrack> midiTrack_;
  Ref<NSMutableArray> taps_;
  bool gamePlayDriver_ = false;
};
