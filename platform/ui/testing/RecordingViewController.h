#pragma once
// For tests of screens: a view controller that writes its view's load and its appearance calls,
// with its name, into a shared log.

#include <string>
#include <vector>

#include "platform/ui/UIViewController.h"

using CallLog = std::vector<std::string>;

class RecordingViewController : public UIViewController {
 public:
  RecordingViewController(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {
    setTitle(NSString::stringWithUTF8String(name_));
  }

  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("will appear"); }
  void viewDidAppear(bool) override { note("did appear"); }
  void viewWillDisappear(bool) override { note("will disappear"); }
  void viewDidDisappear(bool) override { note("did disappear"); }

 private:
  void note(const char* what) { log_.push_back(name_ + " " + what); }

  std::string name_;
  CallLog& log_;
};
