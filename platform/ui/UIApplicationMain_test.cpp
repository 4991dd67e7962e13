#include "platform/ui/UIApplicationMain.h"

#include <gtest/gtest.h>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UICompositor.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

// A delegate that shows a window with a fading view, and what it heard.
class MainTestDelegate : public NSObject, public UIApplicationDelegate {
  BOPBOP_CLASS(MainTestDelegate, NSObject)
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication*, const Ref<NSDictionary>&) override {
    heard().push_back("launched");
    window_ = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto view = makeRef<UIView>(CGRectMake(10, 10, 100, 100));
    view->setBackgroundColor(UIColor::redColor());
    window_->addSubview(view);
    window_->makeKeyAndVisible();
    UIView::beginAnimationsContext(nullptr, nullptr);
    UIView::setAnimationDuration(1);
    view->setAlpha(0);
    UIView::commitAnimations();
    return true;
  }
  void applicationDidBecomeActive(UIApplication*) override { heard().push_back("active"); }
  void applicationWillTerminate(UIApplication*) override {
    heard().push_back("terminating");
    screenWasShown() = UICompositor::shared() && UICompositor::shared()->readFrame().width == 320;
  }
  static std::vector<std::string>& heard() {
    static std::vector<std::string> log;
    return log;
  }
  static bool& screenWasShown() {
    static bool shown = false;
    return shown;
  }

 private:
  Ref<UIWindow> window_;
};

BOPBOP_REGISTER(MainTestDelegate) {}

namespace {

TEST(UIApplicationMain, AHeadlessRunEndsOnceNothingIsLeftToDo) {
  UITestScope scope;
  EXPECT_EQ(UIApplicationMain("MainTestDelegate", true), 0);
  EXPECT_EQ(MainTestDelegate::heard(), (std::vector<std::string>{"launched", "active", "terminating"}));
  EXPECT_TRUE(MainTestDelegate::screenWasShown());
  EXPECT_GE(scope.time().elapsed(), 1.0);  // the fade ran to its end first
  EXPECT_EQ(UIApplicationMain("NoSuchDelegate", true), 1);
}

}  // namespace
