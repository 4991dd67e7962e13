/*
 * Passes readiness events to the handler and detaches the source, which holds a reference to
 * itself meanwhile in case the last other one is dropped.
 */
#include "platform/foundation/FileDescriptorSource.h"

#include "platform/foundation/NSRunLoop.h"

void FileDescriptorSource::invalidate() {
  if (!valid_) return;
  Ref<FileDescriptorSource> self(this);
  valid_ = false;
  if (loop_) loop_->removeSourceFromAllModes(this);
  Handler released = std::move(handler_);
  handler_ = nullptr;
}

void FileDescriptorSource::handle(unsigned events) {
  if (!valid_ || !handler_) return;
  Ref<FileDescriptorSource> self(this);
  // Moved out while it runs: the handler may invalidate its own source.
  Handler handler = std::move(handler_);
  handler_ = nullptr;
  handler(this, events);
  // An invalidated source does not get its handler back.
  if (valid_ && !handler_) handler_ = std::move(handler);
}
