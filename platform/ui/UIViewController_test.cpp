#include "platform/ui/UIViewController.h"

#include <gtest/gtest.h>

#include "platform/ui/UIScreen.h"

namespace {

TEST(UIViewController, ViewIsLoadedOnFirstUseBelowTheStatusBar) {
  const auto controller = makeRef<UIViewController>();
  EXPECT_FALSE(controller->isViewLoaded());
  const auto view = controller->view();
  EXPECT_TRUE(controller->isViewLoaded());
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 480));
}

TEST(UIViewController, MemoryWarningDropsOnlyAViewOffScreen) {
  const auto controller = makeRef<UIViewController>();
  const auto window = makeRef<UIView>();
  window->addSubview(controller->view());
  controller->didReceiveMemoryWarning();
  EXPECT_TRUE(controller->isViewLoaded());
  controller->view()->removeFromSuperview();
  controller->didReceiveMemoryWarning();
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
