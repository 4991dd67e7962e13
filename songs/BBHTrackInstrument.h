#pragma once
// What a song asks of the gameplay's instruments when a level is selected for a game. The
// gameplay's BBHInstrument derives from this beside NSObject and installs its maker (its
// initWithMidiTrack:) when the gameplay library loads; the song only makes one instrument per
// chart track and sorts them by these two answers.

#include "platform/foundation/NSMutableArray.h"
#include "platform/runtime/NSObject.h"
#include "songs/Midi/KBMidiTrack.h"

class BBHTrackInstrument {
 public:
  virtual ~BBHTrackInstrument() = default;

  // The notes made from the track; nil for a game-play driver.
  virtual Ref<NSMutableArray> taps() const = 0;
  virtual bool isGamePlayDriver() const = 0;

  // Makes an instrument (an NSObject that is a BBHTrackInstrument) from one chart track.
  using Maker = id (*)(const Ref<KBMidiTrack>& track);
  static void setMaker(Maker maker);
  // Nil while no maker is installed.
  static id instrumentWithMidiTrack(const Ref<KBMidiTrack>& track);
};
