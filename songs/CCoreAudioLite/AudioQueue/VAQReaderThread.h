#pragma once
// The song player's reader thread: a scheduled thread running its own run loop, on which the
// output queue's callbacks run. Releasing it cancels the thread, which ends at once.

#include <memory>

#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/NSObject.h"
#include "songs/CCoreAudioLite/Utilities/CPThread.h"

class VAQReaderThread : public NSObject {
 public:
  // Starts the thread and returns once its run loop exists.
  VAQReaderThread();
  ~VAQReaderThread() override;

  Ref<NSRunLoop> runloop() const;

 private:
  struct State;
  static void* entry(void* state);

  std::shared_ptr<State> state_;
  Ref<CPThread> thread_;
};
