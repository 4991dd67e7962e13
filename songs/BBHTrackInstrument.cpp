/*
 * Holds one process-wide function that turns a chart track into an instrument, nil until one is
 * installed.
 */
#include "songs/BBHTrackInstrument.h"

#include <atomic>

namespace {

std::atomic<BBHTrackInstrument::Maker> maker{nullptr};

}  // namespace

void BBHTrackInstrument::setMaker(Maker newMaker) { maker = newMaker; }

id BBHTrackInstrument::instrumentWithMidiTrack(const Ref<KBMidiTrack>& track) {
  Maker make = maker;
  return make ? make(track) : nullptr;
}
