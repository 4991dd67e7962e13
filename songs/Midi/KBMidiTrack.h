#pragma once
// The events of one track of a chart, in file order.

#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"
#include "songs/Midi/KBMidiEvent.h"

class KBMidiTrack : public NSObject, public NSCoding {
  BOPBOP_CLASS(KBMidiTrack, NSObject)

  KBMidiTrack() = default;
  // The number names the track while it is read; it is not kept.
  explicit KBMidiTrack(int /*number*/) {}

  const std::vector<Ref<KBMidiEvent>>& events() const { return events_; }
  void setEvents(std::vector<Ref<KBMidiEvent>> events) { events_ = std::move(events); }
  void addEvent(Ref<KBMidiEvent> event) { events_.push_back(std::move(event)); }

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

 private:
  std::vector<Ref<KBMidiEvent>> events_;
};
