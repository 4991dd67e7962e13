#pragma once
// One instrument of the song's selected level: the notes of one chart track. The game asks it
// for a fresh set of notes for each player and for the script calls its mapped notes make.

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/runtime/NSObject.h"
#include "songs/BBHTrackInstrument.h"

class BBHInstrument : public NSObject, public BBHTrackInstrument {
 public:
  // Appends new note objects, a set of the caller's own.
  virtual void writeTapsToArray(const Ref<NSMutableArray>& taps) = 0;
  // The script-call entities of the notes that the mappers match.
  virtual Ref<NSArray> gameEntitiesByApplyingEventMappers(const Ref<NSArray>& mappers) = 0;
};
