#pragma once
// What a game asks of the application: to take the loading screen away once the game is about to
// play. The application delegate implements it and makes itself the shared one at launch.

#include "platform/runtime/NSObject.h"

class BBHGameApplicationDelegate {
 public:
  virtual ~BBHGameApplicationDelegate() = default;

  // removeLoadingView: (sender).
  virtual void removeLoadingView(const id& sender) = 0;

  // Not owned: an object that is a BBHGameApplicationDelegate, or nil.
  static id sharedDelegate();
  static void setSharedDelegate(const id& delegate);
};
