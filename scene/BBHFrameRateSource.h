#pragma once
// What the scene asks of the game controller about the frames it manages to draw: the controller
// lives above the scene and implements this.

#include "platform/runtime/NSObject.h"

class BBHFrameRateSource {
 public:
  virtual ~BBHFrameRateSource() = default;
  // Frames per second of late; 0 before any frame.
  virtual float currentFrameRate() = 0;

  // The controller's rate when it is a source, else 0 (as for no controller).
  static float rateOf(const id& controller) {
    auto* source = dynamic_cast<BBHFrameRateSource*>(controller.get());
    return source ? source->currentFrameRate() : 0.0f;
  }
};
