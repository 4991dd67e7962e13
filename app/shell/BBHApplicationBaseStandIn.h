#pragma once
// The application base until the social library comes: no privacy notice, no profile fetch and
// nobody signed in. Its launch hands a launch URL to the delegate, and the ready point follows on
// the next turn of the run loop, as after a profile reply that failed.

#include <vector>

#include "app/shell/BBHApplicationBase.h"

class BBHApplicationBaseStandIn : public NSObject, public BBHApplicationBase {
  BOPBOP_CLASS(BBHApplicationBaseStandIn, NSObject)

  void kithNetReadyTargetActionShowLoadingViewIfNeeded(const id& target, Selector action,
                                                       bool showLoadingView) override;
  void setConnection(const id& connection) override { connection_ = connection; }
  bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Ref<NSDictionary>& options,
                                                UIApplicationDelegate& subclass) override;
  bool applicationHandleOpenURL(UIApplication*, const Ref<NSURL>&) override { return false; }
  bool localPersonAuthenticated() const override { return false; }

  const id& connection() const noexcept { return connection_; }
  bool isReady() const noexcept { return ready_; }

 private:
  struct Entry {
    Weak<NSObject> target;
    Selector action;
  };
  void kithNetIsReady();

  std::vector<Entry> readyAndWaiting_;
  id connection_;
  bool ready_ = false;
};
