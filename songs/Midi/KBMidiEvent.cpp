/*
 * Saves and restores one chart event through a keyed coder, and hands out memory for events of
 * exactly this class from one shared slab pool. Encoding and decoding go by the same seven keys,
 * so a key changed on one side has to change on the other too.
 */
#include "songs/Midi/KBMidiEvent.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/SlabPool.h"
#include "songs/Midi/chartArchiving.h"

void KBMidiEvent::encodeWithCoder(NSCoder* coder) const {
  coder->encodeInt32ForKey(type_, "type");
  coder->encodeDoubleForKey(time_, "time");
  coder->encodeDoubleForKey(timeInQuarterNotes_, "timeInQuarterNotes");
  coder->encodeInt32ForKey(note_, "note");
  coder->encodeInt32ForKey(channel_, "channel");
  coder->encodeInt32ForKey(velocity_, "velocity");
  coder->encodeObjectForKey(archivedString(text_), "text");
}

bool KBMidiEvent::initWithCoder(NSCoder* coder) {
  type_ = coder->decodeInt32ForKey("type");
  time_ = coder->decodeDoubleForKey("time");
  timeInQuarterNotes_ = coder->decodeDoubleForKey("timeInQuarterNotes");
  note_ = coder->decodeInt32ForKey("note");
  channel_ = coder->decodeInt32ForKey("channel");
  velocity_ = coder->decodeInt32ForKey("velocity");
  text_ = decodeStringForKey(coder, "text");
  return true;
}

namespace {

// Made once and never destroyed: events may outlive static destruction.
SlabPool& eventPool() {
  static SlabPool* pool = new SlabPool(sizeof(KBMidiEvent));
  return *pool;
}

}  // namespace

// A subclass of another size takes the ordinary heap.
void* KBMidiEvent::operator new(size_t size) {
  return size == sizeof(KBMidiEvent) ? eventPool().allocate() : ::operator new(size);
}

// The size test has to mirror operator new: a block goes back to the allocator it came from, so
// changing one test alone would hand heap memory to the pool or the reverse.
void KBMidiEvent::operator delete(void* event, size_t size) noexcept {
  if (size == sizeof(KBMidiEvent)) {
    SlabPool::deallocate(event);
  } else {
    ::operator delete(event);
  }
}

BOPBOP_REGISTER(KBMidiEvent) {}
