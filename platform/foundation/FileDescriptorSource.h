#pragma once
// A run-loop input source for one file descriptor: the handler runs on the loop's thread while
// the descriptor is ready for what the source is interested in (level-triggered).
//
// The source does not own the descriptor. Sockets, pipes and curl's transfers are scheduled on
// the run loop this way.

#include <cstdint>
#include <functional>

#include "platform/runtime/NSObject.h"

class NSRunLoop;

class FileDescriptorSource : public NSObject {
 public:
  enum Event : unsigned {
    kReadable = 1,  // data, end of file or a hang-up
    kWritable = 2,
    kError = 4,     // reported whatever the interest
  };
  using Handler = std::function<void(FileDescriptorSource* source, unsigned events)>;

  FileDescriptorSource(int fd, unsigned interest, Handler handler)
      : fd_(fd), interest_(interest), handler_(std::move(handler)) {}

  int fileDescriptor() const { return fd_; }
  unsigned interest() const { return interest_; }
  // Takes effect from the next wait of the loop; 0 keeps the source scheduled but quiet.
  void setInterest(unsigned interest) { interest_ = interest; }

  // Removes the source from every mode of its loop and lets go of the handler.
  void invalidate();
  bool isValid() const { return valid_; }

 private:
  friend class NSRunLoop;

  void handle(unsigned events);

  int fd_;
  unsigned interest_;
  Handler handler_;
  bool valid_ = true;
  NSRunLoop* loop_ = nullptr;  // the loop it is scheduled on; cleared when it goes
};
