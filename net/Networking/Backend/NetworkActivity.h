#pragma once
// The count of remote calls in flight, which drives the network-activity indicator: shown when a
// call starts, hidden (inside the lock) when the count comes back to 0. The count never goes
// below 0. The indicator itself belongs to the application object; until that is wired, whoever
// owns it installs the handler that shows or hides it.

#include <functional>

#include "platform/foundation/FoundationTypes.h"

class NetworkActivity {
 public:
  using IndicatorHandler = std::function<void(bool visible)>;

  static void callStarted();
  static void callEnded();
  static NSInteger callsInFlight();
  // Nil: nothing shows. Called with the lock held when hiding, so it must not start calls.
  static void setIndicatorHandler(IndicatorHandler handler);
};
