#pragma once
// A note the theme script has mapped to one of its functions: every time the song plays that
// MIDI note, the function is called with the note (the instruments turn the pairs into timed
// script calls once, when the game is set up).

#include <cstdint>

#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class BBHMidiEventToGameEventMapper : public NSObject {
  BOPBOP_CLASS(BBHMidiEventToGameEventMapper, NSObject)

  BBHMidiEventToGameEventMapper(int32_t note, const Ref<NSString>& functionName);
  static Ref<BBHMidiEventToGameEventMapper> mapperFromNoteToFunction(int32_t note, const Ref<NSString>& functionName);

  int32_t note() const noexcept { return note_; }
  const Ref<NSString>& functionName() const noexcept { return functionName_; }

 private:
  int32_t note_;
  Ref<NSString> functionName_;
};
