/*
 * Checks when pools release and in what order, using objects that write their names into a log as
 * they are destroyed. Nested scopes, additions made during a drain and objects outside any pool
 * each get a test.
 */
#include "platform/foundation/NSAutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes its name into the log when it goes, and runs its parting work first.
struct Parting : NSObject {
  Parting(std::vector<std::string>& log, std::string name, std::function<void()> parting = {})
      : log_(log), name_(std::move(name)), parting_(std::move(parting)) {}
  ~Parting() override {
    // The work runs before the name is logged, so an object released within it appears earlier in
    // the log.
    if (parting_) parting_();
    log_.push_back(name_);
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  std::function<void()> parting_;
};

void add(std::vector<std::string>& log, std::string name, std::function<void()> parting = {}) {
  // The pool receives the only reference, so the log entry marks the moment the pool lets go.
  NSAutoreleasePool::addObject(makeRef<Parting>(log, std::move(name), std::move(parting)));
}

TEST(NSAutoreleasePoolTest, EachPoolReleasesWhatWasAddedSinceItBeganNewestFirst) {
  // Declared before the pools, so it outlives the objects that write to it.
  std::vector<std::string> log;
  {
    NSAutoreleasePool outer;
    add(log, "outer 1");
    {
      NSAutoreleasePool empty;
    }
    // The empty pool began with one object already listed, so ending it must leave "outer 1"
    // alone.
    EXPECT_TRUE(log.empty());
    {
      NSAutoreleasePool inner;
      add(log, "inner 1");
      add(log, "inner 2");
      { NSAutoreleasePool innermost; }
    }
    EXPECT_EQ(log, (std::vector<std::string>{"inner 2", "inner 1"}));
    add(log, "outer 2");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"inner 2", "inner 1", "outer 2", "outer 1"}));
}

TEST(NSAutoreleasePoolTest, ObjectsAddedWhileAPoolDrainsGoWithItAfterTheOthers) {
  std::vector<std::string> log;
  {
    NSAutoreleasePool outer;
    add(log, "outer");
    {
      NSAutoreleasePool pool;
      add(log, "first");
      // "second" is newest and goes first. What it adds joins the list after the current batch was
      // taken out, so it waits until "first" has gone.
      add(log, "second", [&] { add(log, "added by second"); });
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "added by second"}));
  }
  EXPECT_EQ(log.back(), "outer");
}

TEST(NSAutoreleasePoolTest, ObjectsOutsideAnyPoolWaitForTheirThreadToEnd) {
  std::vector<std::string> log;
  std::thread worker([&] {
    add(log, "waiting", [&] { add(log, "added as the thread ends"); });
    { NSAutoreleasePool pool; }
    EXPECT_TRUE(log.empty());
  });
  worker.join();
  // The addition comes while the thread is ending and is let go at once, inside the destructor of
  // "waiting", so it is logged first.
  EXPECT_EQ(log, (std::vector<std::string>{"added as the thread ends", "waiting"}));
}

}  // namespace
