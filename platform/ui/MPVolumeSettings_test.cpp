/*
 * Drives the volume panel with injected touches and follows each gain to the installed handler.
 * One drag on the slider covers the middle and the left end, then the panel is closed once by its
 * button and once by a call.
 */
#include "platform/ui/MPVolumeSettings.h"

#include <gtest/gtest.h>

#include "platform/ui/UIInjection.h"
#include "platform/ui/UIModalPanel.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

TEST(MPVolumeSettings, ThePanelsSliderSetsTheGainAndDoneClosesIt) {
  UITestScope scope;
  std::vector<float> heard;
  MPVolumeSettingsSetGainHandler([&](float gain) { heard.push_back(gain); });
  MPVolumeSettingsAlertShow();
  MPVolumeSettingsAlertShow();  // one panel
  ASSERT_EQ(UIModalPanel::shownPanels().size(), 1u);
  EXPECT_TRUE(MPVolumeSettingsAlertIsVisible());
  const Ref<UIModalPanel> panel = UIModalPanel::shownPanels()[0];
  const CGRect frame = panel->frame();  // the slider spans the panel's width, 48 to 80 points down
  UIInjection::touch(1, UITouchPhaseBegan, CGPointMake(frame.midX(), frame.minY() + 64));
  // Thirty points left of the panel, so the gain must stop at 0 and not go negative.
  UIInjection::touch(1, UITouchPhaseMoved, CGPointMake(frame.minX() - 30, frame.minY() + 64));
  UIInjection::touch(1, UITouchPhaseEnded, CGPointMake(frame.minX() - 30, frame.minY() + 64));
  // Three touches make two calls: the lift, at the same place as the move, reports nothing new.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NEAR(heard[0], 0.5f, 0.01f);
  EXPECT_EQ(heard[1], 0);
  EXPECT_EQ(MPVolumeSettingsGain(), 0);
  UIInjection::tap(1, CGPointMake(frame.midX(), frame.maxY() - 30));  // Done
  EXPECT_FALSE(MPVolumeSettingsAlertIsVisible());
  scope.runFor(1);
  MPVolumeSettingsAlertShow();
  MPVolumeSettingsAlertHide();
  EXPECT_FALSE(MPVolumeSettingsAlertIsVisible());
  // The handler refers to the local `heard`, so it is removed before the test returns. The gain
  // set next then runs with no handler.
  MPVolumeSettingsSetGainHandler(nullptr);
  MPVolumeSettingsSetGain(1);
}

}  // namespace
