#pragma once
// The delayed calls waiting on one run loop, by target, so that they can be cancelled by
// target, or by target, selector and an argument equal to the one given.

#include <unordered_map>
#include <vector>

#include "platform/runtime/NSObject.h"

class NSTimer;

class PerformRequestTable {
 public:
  PerformRequestTable();
  ~PerformRequestTable();

  void add(const NSObject* target, Selector selector, id argument, Ref<NSTimer> timer);
  // The request of `timer` is being carried out.
  void remove(const NSObject* target, const NSTimer* timer);
  void cancel(const NSObject* target);
  void cancel(const NSObject* target, Selector selector, const NSObject* argument);
  void cancelAll();

 private:
  struct Request {
    Selector selector;
    id argument;
    Ref<NSTimer> timer;
  };
  static void invalidate(std::vector<Request>& requests);

  std::unordered_map<const NSObject*, std::vector<Request>> byTarget_;
};
