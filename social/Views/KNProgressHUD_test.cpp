/*
 * Follows one wait box from creation through hiding, showing and hiding again on a window of known
 * size.
 */
#include "social/Views/KNProgressHUD.h"

#include <gtest/gtest.h>

#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

TEST(KNProgressHUD, SitsCentredOnTheKeyWindowWhileShown) {
  UITestScope scope;
  auto window = makeRef<UIWindow>(CGRect{{0, 0}, {320, 480}});
  window->makeKeyAndVisible();
  Ref<KNProgressHUD> hud = KNProgressHUD::hudWithText("Loading"_ns);
  // Centred on a 320 by 480 screen: (320 - 150) / 2 = 85 and (480 - 135) / 2 = 172.5. The label
  // starts at 135 - 40 = 95.
  EXPECT_EQ(hud->frame(), (CGRect{{85, 172.5f}, {150, 135}}));
  EXPECT_EQ(hud->label()->frame(), (CGRect{{0, 95}, {150, 30}}));
  EXPECT_EQ(hud->text()->utf8(), "Loading");

  hud->show(false);  // never shown: nothing happens
  EXPECT_FALSE(hud->superview());
  hud->show(true);
  EXPECT_EQ(hud->superview(), window);
  EXPECT_TRUE(hud->progressIndicator()->isAnimating());
  hud->show(false);
  EXPECT_FALSE(hud->superview());
  EXPECT_FALSE(hud->progressIndicator()->isAnimating());
}

}  // namespace
