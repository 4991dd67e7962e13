#pragma once
// The one way input reaches the application from outside: the SDL event source uses it, and so
// do tests and the headless demo. Points are screen points (320 × 480, origin top left).

#include <cstdint>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITouch.h"

class UIInjection {
 public:
  // Fingers are numbered by the caller; the same number follows one finger down, across and up.
  static void touch(uint64_t finger, UITouchPhase phase, CGPoint point);
  // A finger down and up again at one point.
  static void tap(uint64_t finger, CGPoint point);
  // Queued on the shared accelerometer for its next tick.
  static void accelerometerSample(double x, double y, double z);
  // Left, right and up (or space) shake the device: x −1, x +1, z +1 on the resting sample.
  // While a text-taking responder is first responder, keys edit text instead.
  static void key(UIKey key);
  static void text(const std::string& utf8);
  // The clipboard's text put in at once; an input method's composition (empty: it ended).
  static void paste(const std::string& utf8);
  static void composition(const std::string& utf8);
  // Another program opens a URL of this application.
  static bool openURL(const Ref<NSURL>& url);
  static void remoteNotification(const Ref<NSDictionary>& payload);
  static void memoryWarning();
  // The window gains or loses the focus; losing it cancels every touch.
  static void focus(bool focused);
};
