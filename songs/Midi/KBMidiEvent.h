#pragma once
// One timed event of a chart: a note on, a note off or a marker.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"

class KBMidiEvent : public NSObject, public NSCoding {
  BOPBOP_CLASS(KBMidiEvent, NSObject)

  // The values of `type`.
  static constexpr int32_t kNoteOn = 0;
  static constexpr int32_t kNoteOff = 1;  // also a note on with velocity 0
  static constexpr int32_t kMarker = 2;

  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  double time() const { return time_; }  // seconds from the start
  void setTime(double time) { time_ = time; }
  double timeInQuarterNotes() const { return timeInQuarterNotes_; }
  void setTimeInQuarterNotes(double quarterNotes) { timeInQuarterNotes_ = quarterNotes; }
  int32_t note() const { return note_; }
  void setNote(int32_t note) { note_ = note; }
  int32_t channel() const { return channel_; }
  void setChannel(int32_t channel) { channel_ = channel; }
  int32_t velocity() const { return velocity_; }
  void setVelocity(int32_t velocity) { velocity_ = velocity; }
  // Markers only: the whole marker text, prefix included.
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

  // A chart has thousands of events made in one run that die with it: they live in a slab pool,
  // not a heap block each.
  static void* operator new(size_t size);
  static void operator delete(void* event, size_t size) noexcept;

 private:
  int32_t type_ = kNoteOn;
  double time_ = 0;
  double timeInQuarterNotes_ = 0;
  int32_t note_ = 0;
  int32_t channel_ = 0;
  int32_t velocity_ = 0;
  std::string text_;
};
