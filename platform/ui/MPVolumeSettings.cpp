/*
 * Holds one volume gain between 0 and 1 and shows a modal panel with a slider to change it. A
 * touch on the slider sets the gain through MPVolumeSettingsSetGain, which clamps it and calls the
 * handler; the redraw then reads the gain back. The slider keeps no value of its own.
 */
#include "platform/ui/MPVolumeSettings.h"

#include <algorithm>

#include "platform/graphics/CGPath.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIModalPanel.h"

namespace {

constexpr CGFloat kPanelWidth = 284;
constexpr CGFloat kPanelHeight = 160;
constexpr CGFloat kMargin = 12;
constexpr CGFloat kKnobRadius = 11;
const ::CGColor kPanelBlue{0.06f, 0.12f, 0.32f, 0.92f};

struct Volume {
  float gain = 1;
  std::function<void(float)> handler;
};

Volume& volume() {
  static Volume state;  // main thread only, as every view is
  return state;
}

// The panel's own slider: a track filled up to the gain and a knob that follows the finger.
class GainSlider : public UIControl {
 public:
  using UIControl::UIControl;

  bool beginTrackingWithTouchWithEvent(UITouch* touch, UIEvent*) override { return follow(touch); }
  bool continueTrackingWithTouchWithEvent(UITouch* touch, UIEvent*) override { return follow(touch); }

  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The track is inset by the knob's radius so that the knob stays inside at both ends. A 260
    // wide slider has a 238 wide track starting at 11, and a gain of 0.5 puts the knob at 130.
    const CGFloat left = rect.minX() + kKnobRadius, width = rect.width() - 2 * kKnobRadius;
    const CGFloat knob = left + width * MPVolumeSettingsGain();
    CGPath track;
    track.addRoundedRect(CGRectMake(left, rect.midY() - 4, width, 8), 4);
    context->setFillColor(CGColor::grey(0.85f));
    context->addPath(track);
    context->fillPath();
    context->setFillColor({0.16f, 0.47f, 0.95f, 1});
    // The fill starts 4 in, past the track's rounded end. Near zero gain the knob lies left of
    // that point, so the width is held at 0.
    context->fillRect(CGRectMake(left + 4, rect.midY() - 4, std::max<CGFloat>(0, knob - left - 4), 8));
    context->setFillColor(CGColor::grey(1));
    context->addArc(knob, rect.midY(), kKnobRadius, 0, 6.2831853f, false);
    context->fillPath();
  }

 private:
  bool follow(UITouch* touch) {
    const CGFloat width = bounds().width() - 2 * kKnobRadius;
    const CGFloat x = touch->locationInView(this).x - kKnobRadius;
    // A finger beyond either end gives a fraction outside 0 to 1, which the setter clamps. A
    // slider no wider than its knob sets 0 instead of dividing.
    MPVolumeSettingsSetGain(width > 0 ? float(x / width) : 0);
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
  }
};

class VolumePanel : public UIModalPanel {
 public:
  VolumePanel() {
    addButtonWithTitle("Done");
    auto title = makeRef<UILabel>(CGRectMake(kMargin, kMargin, kPanelWidth - 2 * kMargin, 24));
    title->setText(makeRef<NSString>("Volume"));
    title->setFont(UIFont::boldSystemFontOfSize(18));
    title->setTextColor(UIColor::whiteColor());
    title->setBackgroundColor(nullptr);
    title->setTextAlignment(UITextAlignment::center);
    addSubview(title);
    slider_ = makeRef<GainSlider>(CGRectMake(kMargin, 48, kPanelWidth - 2 * kMargin, 32));
    addSubview(slider_);
    setBackgroundColor(nullptr);
  }

  void drawRect(CGRect rect) override { drawPanelBox(rect, kPanelBlue); }
  void show() { present(0.4f); }
  const Ref<GainSlider>& slider() const { return slider_; }

 protected:
  void layoutPanel(CGRect screen) override {
    setFrame(CGRectMake(screen.midX() - kPanelWidth / 2, screen.midY() - kPanelHeight / 2, kPanelWidth, kPanelHeight));
    // Relies on the constructor having added a button. It sits one margin above the panel's bottom
    // edge, at y = 160 - 12 - 43 = 105.
    buttonViews()[0]->setFrame(CGRectMake(kMargin, kPanelHeight - kMargin - 43, kPanelWidth - 2 * kMargin, 43));
  }

 private:
  Ref<GainSlider> slider_;
};

// Looks the panel up among the shown ones each time, so there is no separate pointer to keep in
// step when it is dismissed.
Ref<VolumePanel> shownPanel() {
  for (const Ref<UIModalPanel>& panel : UIModalPanel::shownPanels()) {
    if (auto* volumePanel = dynamic_cast<VolumePanel*>(panel.get())) return Ref<VolumePanel>(volumePanel);
  }
  return nullptr;
}

}  // namespace

void MPVolumeSettingsAlertShow() {
  if (!shownPanel()) makeRef<VolumePanel>()->show();
}

void MPVolumeSettingsAlertHide() {
  // Index 0 is the Done button, the panel's only one.
  if (const Ref<VolumePanel> panel = shownPanel()) panel->dismissWithClickedButtonIndexAnimated(0, true);
}

bool MPVolumeSettingsAlertIsVisible() { return shownPanel() != nullptr; }

float MPVolumeSettingsGain() { return volume().gain; }

void MPVolumeSettingsSetGain(float gain) {
  volume().gain = std::clamp(gain, 0.0f, 1.0f);
  // The handler gets the clamped gain, and is called even when the value hasn't changed.
  if (volume().handler) volume().handler(volume().gain);
}

// Installing a handler doesn't call it; it first hears of the gain at the next set.
void MPVolumeSettingsSetGainHandler(std::function<void(float)> handler) { volume().handler = std::move(handler); }
