#include "songs/Midi/KBMidiEvent.h"

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

void KBMidiEvent::encodeWithCoder(NSCoder* coder) const {
  coder->encodeInt32ForKey(type_, "type");
  coder->encodeDoubleForKey(time_, "time");
  coder->encodeDoubleForKey(timeInQuarterNotes_, "timeInQuarterNotes");
  coder->encodeInt32ForKey(note_, "note");
  coder->encodeInt32ForKey(channel_, "channel");
  coder->encodeInt32ForKey(velocity_, "velocity");
  // Only markers have a text; notes leave it out, as nil.
  if (type_ == kMarker) coder->encodeObjectForKey(makeRef<NSString>(text_), "text");
}

bool KBMidiEvent::initWithCoder(NSCoder* coder) {
  type_ = coder->decodeInt32ForKey("type");
  time_ = coder->decodeDoubleForKey("time");
  timeInQuarterNotes_ = coder->decodeDoubleForKey("timeInQuarterNotes");
  note_ = coder->decodeInt32ForKey("note");
  channel_ = coder->decodeInt32ForKey("channel");
  velocity_ = coder->decodeInt32ForKey("velocity");
  text_ = std::string(textOf(coder->decodeObjectOfClassForKey<NSString>("text")));
  return !coder->error();
}

BOPBOP_REGISTER(KBMidiEvent) {}
