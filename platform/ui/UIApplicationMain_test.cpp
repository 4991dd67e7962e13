/*
 * Runs UIApplicationMain from start to finish without a window, once with a delegate named in the
 * call and once with a delegate made by the main interface file. The run creates the delegates
 * itself, so they report through function-local statics that the tests read after it has returned.
 * These statics are not cleared between runs, and each delegate class therefore serves one
 * successful run.
 */
#include "platform/ui/UIApplicationMain.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TemporaryHome.h"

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
    // Only changes between begin and commit are animated, so the duration and the new alpha must
    // both be set here. The one-second fade gives the run loop something to do, and the run cannot
    // end at once.
    UIView::beginAnimationsContext(nullptr, nullptr);
    UIView::setAnimationDuration(1);
    view->setAlpha(0);
    UIView::commitAnimations();
    return true;
  }
  void applicationDidBecomeActive(UIApplication*) override { heard().push_back("active"); }
  void applicationWillTerminate(UIApplication*) override {
    heard().push_back("terminating");
    // The frame can still be read here because UIApplicationMain calls terminate() before its
    // Screen is destroyed, which uninstalls the compositor. The null check comes first, so a run
    // without a compositor records false.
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

// UIApplicationMain finds the class by its name, which needs this registration even though no
// members are exposed.
BOPBOP_REGISTER(MainTestDelegate) {}

// A delegate that the main interface file makes, with its window as an outlet.
class MainNibTestDelegate : public NSObject, public UIApplicationDelegate {
  BOPBOP_CLASS(MainNibTestDelegate, NSObject)
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication*, const Ref<NSDictionary>&) override {
    // The interface file is loaded before the launch callback, so the outlet must already be
    // connected here and the window must have the frame written in the file.
    launchedWithWindow() = window_ && window_->frame() == CGRectMake(0, 0, 320, 480);
    if (window_) window_->makeKeyAndVisible();
    return true;
  }
  Ref<UIWindow> window() const { return window_; }
  void setWindow(const Ref<UIWindow>& window) { window_ = window; }
  static bool& launchedWithWindow() {
    static bool launched = false;
    return launched;
  }

 private:
  Ref<UIWindow> window_;
};

// The name "window" must match the key of the outlet in the interface file, through which the
// loader reaches setWindow.
BOPBOP_REGISTER(MainNibTestDelegate) {
  cls.property<&MainNibTestDelegate::window, &MainNibTestDelegate::setWindow>("window");
}

namespace {

TEST(UIApplicationMain, AHeadlessRunEndsOnceNothingIsLeftToDo) {
  UITestScope scope;
  EXPECT_EQ(UIApplicationMain("MainTestDelegate", true), 0);
  // The exact list also shows that each event came once and in this order.
  EXPECT_EQ(MainTestDelegate::heard(), (std::vector<std::string>{"launched", "active", "terminating"}));
  EXPECT_TRUE(MainTestDelegate::screenWasShown());
  EXPECT_GE(scope.time().elapsed(), 1.0);  // the fade ran to its end first
  // An unknown class fails in makeDelegate, before any screen is opened.
  EXPECT_EQ(UIApplicationMain("NoSuchDelegate", true), 1);
}

TEST(UIApplicationMain, TheMainInterfaceFileMakesTheDelegateAndItsWindow) {
  UITestScope scope;
  TemporaryHome bundle;
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the run reads it. Writing the same name again replaces the old contents.
  const auto writeFile = [&](const char* name, const std::string& body) {
    std::ofstream(bundle.file(name)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" << body
                                     << "</plist>";
  };
  writeFile("Info.plist", "<dict><key>NSMainNibFile</key><string>MainWindow</string></dict>");
  // Two objects and two outlets: the owner, which is the application, gets the delegate, and the
  // delegate gets the window. The file's base name is the NSMainNibFile value above.
  writeFile("MainWindow.xib",
            "<dict><key>type</key><string>nib</string><key>objects</key><array>"
            "<dict><key>id</key><string>delegate</string><key>class</key><string>MainNibTestDelegate</string></dict>"
            "<dict><key>id</key><string>window</string><key>class</key><string>UIWindow</string><key>frame</key>"
            "<array><real>0</real><real>0</real><real>320</real><real>480</real></array></dict></array>"
            "<key>outlets</key><array>"
            "<dict><key>source</key><string>owner</string><key>key</key><string>delegate</string>"
            "<key>destination</key><string>delegate</string></dict>"
            "<dict><key>source</key><string>delegate</string><key>key</key><string>window</string>"
            "<key>destination</key><string>window</string></dict></array></dict>");
  NSBundle::setMainBundlePath(bundle.path());
  // With no class name given, the delegate can only come from the interface file.
  EXPECT_EQ(UIApplicationMain(nullptr, true), 0);
  EXPECT_TRUE(MainNibTestDelegate::launchedWithWindow());

  // A main file that does not load stops the run before it starts.
  writeFile("MainWindow.xib", "<dict><key>type</key><string>nib</string><key>objects</key><array>"
                              "<dict><key>id</key><string>delegate</string><key>class</key><string>NoSuchDelegate</string>"
                              "</dict></array></dict>");
  // The shared application may still hold the delegate of the first run, but that does not rescue
  // this one: makeDelegate returns false as soon as the file fails to load, before it looks for a
  // delegate.
  EXPECT_EQ(UIApplicationMain(nullptr, true), 1);
  NSBundle::setMainBundlePath("");
}

}  // namespace
