#pragma once
// One tempo change of a chart: from startTime (ticks) on, the tempo in beats per minute.
// Immutable, so a chart can index its tempo changes once they are added.

#include "platform/runtime/NSObject.h"

class KBMidiTempoMap : public NSObject {
  BOPBOP_CLASS(KBMidiTempoMap, NSObject)

  KBMidiTempoMap(double startTime, double tempo) : startTime_(startTime), tempo_(tempo) {}

  double startTime() const { return startTime_; }
  double tempo() const { return tempo_; }

 private:
  double startTime_;
  double tempo_;
};
