#pragma once
// While one lives, NSLog messages go to it instead of standard error (the innermost one wins).
//   NSLogCapture log;  ...  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not find script 'x'"});

#include <mutex>
#include <string>
#include <vector>

class NSLogCapture {
 public:
  NSLogCapture();
  ~NSLogCapture();
  NSLogCapture(const NSLogCapture&) = delete;
  NSLogCapture& operator=(const NSLogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(const std::string& text) const;  // some line holds the text
  void clear();

 private:
  friend void NSLogMessage(const std::string& message);
  void receive(const std::string& message);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  NSLogCapture* outer_;
};
