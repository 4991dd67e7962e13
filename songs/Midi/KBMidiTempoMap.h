#pragma once
// One tempo change of a chart: from startTime (ticks) on, the tempo in beats per minute.
// Immutable once made (or read from an archive), so a chart can index its tempo changes.

#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"

class KBMidiTempoMap : public NSObject, public NSCoding {
  BOPBOP_CLASS(KBMidiTempoMap, NSObject)

  KBMidiTempoMap() = default;
  KBMidiTempoMap(double startTime, double tempo) : startTime_(startTime), tempo_(tempo) {}

  double startTime() const { return startTime_; }
  double tempo() const { return tempo_; }

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

 private:
  double startTime_ = 0;
  double tempo_ = 0;
};
