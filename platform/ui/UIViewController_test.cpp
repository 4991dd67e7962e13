/*
 * Checks when a controller loads and drops its view, and which appearance calls modal screens get
 * and when. The first tests use a bare controller; the fixture tests share a visible window, a
 * presenter whose view is in it, and one log that recording controllers write to. Time is virtual,
 * so an animated transition ends only when a test moves the clock past its duration. Because the
 * log is shared, it is cleared before a step whose calls are to be compared.
 */
#include "platform/ui/UIViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewTransition.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/RecordingViewController.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

TEST(UIViewController, ViewIsLoadedOnFirstUseBelowTheStatusBar) {
  const auto controller = makeRef<UIViewController>();
  EXPECT_FALSE(controller->isViewLoaded());
  const auto view = controller->view();
  EXPECT_TRUE(controller->isViewLoaded());
  EXPECT_EQ(controller->view(), view);
  // The status bar takes the top 20 points: the view starts at y 20 and is 480 - 20 = 460 high,
  // while the screen's bounds stay whole.
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 480));
}

TEST(UIViewController, MemoryWarningDropsOnlyAViewOffScreen) {
  const auto controller = makeRef<UIViewController>();
  const auto window = makeRef<UIView>();
  // A plain UIView plays the window here: having a superview is enough to keep the view through a
  // warning.
  window->addSubview(controller->view());
  controller->didReceiveMemoryWarning();
  EXPECT_TRUE(controller->isViewLoaded());
  controller->view()->removeFromSuperview();
  controller->didReceiveMemoryWarning();
  // Asked through isViewLoaded, because calling view() would load the view again and hide the
  // result.
  EXPECT_FALSE(controller->isViewLoaded());
}

TEST(UIViewController, TurnsOnlyToUprightPortrait) {
  const auto controller = makeRef<UIViewController>();
  EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
  for (auto other : {UIInterfaceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeLeft,
                     UIInterfaceOrientationLandscapeRight}) {
    EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(other));
  }
}

}  // namespace

namespace {

// A screen that drops its outlet into the view when the view goes, as screens do in setView.
class OutletScreen : public UIViewController {
 public:
  // The base call comes first, since view() on the next lines must find a view already set; asking
  // for it earlier would start another load.
  void loadView() override {
    UIViewController::loadView();
    label = makeRef<UILabel>(CGRectMake(0, 0, 100, 20));
    view()->addSubview(label);
  }
  void viewDidLoad() override { ++loads; }
  void setView(const Ref<UIView>& view) override {
    // A null view means unloading. The outlet is a second strong hold on the label, so without
    // this reset the label would outlive the view it sat in.
    if (!view) label = nullptr;
    UIViewController::setView(view);
  }
  Ref<UILabel> label;
  int loads = 0;
};

class UIViewControllerScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    // Asking for the presenter's view loads it and logs "presenter load"; the log is cleared
    // afterwards so that tests start from an empty one.
    window->addSubview(presenter->view());
    log.clear();
  }
  Ref<RecordingViewController> screen(const char* name) { return makeRef<RecordingViewController>(name, log); }

  // Member order matters: the scope is built first and destroyed last, so the shared UI state is
  // reset before the window exists and again after it is gone. The log precedes the presenter,
  // which keeps a reference to it.
  UITestScope scope;
  CallLog log;
  Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  Ref<RecordingViewController> presenter = makeRef<RecordingViewController>("presenter", log);
};

TEST_F(UIViewControllerScreens, AMemoryWarningUnloadsThroughSetViewAndTheViewComesBack) {
  const auto screen = makeRef<OutletScreen>();
  // Called only for its effect, the first load.
  screen->view();
  ASSERT_TRUE(screen->label);
  // The warning is not addressed to this screen, yet it must reach it and go through the
  // overridden setView.
  UIInjection::memoryWarning();
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_FALSE(screen->label);
  screen->view();
  EXPECT_TRUE(screen->label);
  // One load from the first view() and one from the view() after the warning; isViewLoaded adds
  // none.
  EXPECT_EQ(screen->loads, 2);

  // On screen it stays.
  window->addSubview(screen->view());
  UIInjection::memoryWarning();
  EXPECT_TRUE(screen->label);
}

TEST_F(UIViewControllerScreens, ModalScreensComeAndGoWithTheirOwnAppearanceCalls) {
  const auto first = screen("first"), second = screen("second");
  // The steps form one sequence, each starting from the screens the step before left up, so they
  // can't be reordered or run alone. "present again" expects no "second load" because a dismissed
  // controller keeps its loaded view.
  const struct {
    const char* name;
    std::function<void()> step;
    // Calls made before the step returns. Without animation this includes the "did" calls.
    CallLog now;
    // Calls that come only while the clock runs on; empty when nothing was animated.
    CallLog afterTransition;
  } steps[] = {
      {"present", [&] { presenter->presentModalViewControllerAnimated(first, true); },
       {"first load", "first will appear"}, {"first did appear"}},
      {"present over it", [&] { presenter->presentModalViewControllerAnimated(second, false); },
       {"second load", "second will appear", "second did appear"}, {}},
      {"dismiss from the top screen's side", [&] { second->dismissModalViewControllerAnimated(true); },
       {"second will disappear"}, {"second did disappear"}},
      {"present again", [&] { first->presentModalViewControllerAnimated(second, false); },
       {"second will appear", "second did appear"}, {}},
      {"dismiss the stack from the presenter", [&] { presenter->dismissModalViewControllerAnimated(false); },
       {"second will disappear", "second did disappear", "first will disappear", "first did disappear"}, {}},
  };
  for (const auto& step : steps) {
    log.clear();
    step.step();
    EXPECT_EQ(log, step.now) << step.name;
    log.clear();
    // Runs 0.3 + 0.1 = 0.4 seconds, past the end of an animated transition. Steps without
    // animation wait as well, which shows that no call arrives late.
    scope.runFor(kTransitionDuration + 0.1);
    EXPECT_EQ(log, step.afterTransition) << step.name;
    // The point where both screens are up: presenter holds first and first holds second, so
    // second's parent is first, although the presenter was the one asked to present it.
    if (std::string(step.name) == "present over it") {
      EXPECT_EQ(presenter->modalViewController(), first);
      EXPECT_EQ(first->modalViewController(), second);
      EXPECT_EQ(second->parentViewController(), first);
      EXPECT_EQ(second->view()->window(), window);
    }
  }
  // Dismissing from the presenter takes down the whole stack, so the links are gone in both
  // directions and the view has left its superview.
  EXPECT_FALSE(presenter->modalViewController());
  EXPECT_FALSE(first->parentViewController());
  EXPECT_FALSE(first->view()->superview());

  // A view put on screen by hand hears nothing.
  log.clear();
  // The load is still logged, because view() causes it; appearance calls come from presenting,
  // which is bypassed here.
  window->addSubview(screen("by hand")->view());
  EXPECT_EQ(log, CallLog{"by hand load"});
}

TEST_F(UIViewControllerScreens, ParentIsSetByKeyValueCodingAndTheEditButtonToggles) {
  const auto settings = screen("settings");
  settings->setValueForKey(presenter, "parentViewController");
  EXPECT_EQ(settings->parentViewController(), presenter);
  // valueForKey gives an id, so the presenter is wrapped in one to compare like with like.
  EXPECT_EQ(settings->valueForKey("parentViewController"), id(presenter));

  const Ref<UIBarButtonItem> edit = settings->editButtonItem();
  // Having a std::string on one side makes the comparison go by characters and not by pointers.
  EXPECT_EQ(edit->title()->UTF8String(), std::string("Edit"));
  // The same button object is held throughout: a press flips the controller's editing state and
  // retitles this button in place.
  edit->press();
  EXPECT_TRUE(settings->isEditing());
  EXPECT_EQ(edit->title()->UTF8String(), std::string("Done"));
  edit->press();
  EXPECT_FALSE(settings->isEditing());
  EXPECT_EQ(edit->title()->UTF8String(), std::string("Edit"));
}

}  // namespace
