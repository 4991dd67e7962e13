/*
 * A two-state control of fixed size that flips when a touch is lifted on or near it and then sends
 * "value changed". The flip goes through setOnAnimated, which stores the state and asks for a
 * redraw but sends nothing itself, so program changes stay silent. drawRect derives colour, label
 * and knob position from on_.
 */
#include "platform/ui/UISwitch.h"

#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

namespace {
constexpr CGFloat kRadius = 5;
constexpr CGFloat kKnobWidth = 40;
const ::CGColor kOnBlue{0.0f, 0.44f, 0.9f, 1};
}  // namespace

// Takes just the origin from the frame; its width and height are ignored.
UISwitch::UISwitch(CGRect frame) : UIControl(CGRectMake(frame.minX(), frame.minY(), kSize.width, kSize.height)) {
  setBackgroundColor(nullptr);
}

void UISwitch::setOnAnimated(bool on, bool) {
  if (on_ == on) return;
  on_ = on;
  setNeedsDisplay();
}

void UISwitch::endTrackingWithTouchWithEvent(UITouch* touch, UIEvent*) {
  // The negative inset widens the bounds by the margin; a lift beyond that changes nothing and
  // sends nothing.
  if (!CGRectContainsPoint(CGRectInset(bounds(), -kTrackingMargin, -kTrackingMargin), touch->locationInView(this))) return;
  setOnAnimated(!on_, true);
  sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect box = CGRectInset(rect, 0.5f, 0.5f);
  CGPath outline;
  outline.addRoundedRect(box, kRadius);
  context->setFillColor(on_ ? kOnBlue : CGColor::grey(0.97f));
  context->addPath(outline);
  context->fillPath();
  const Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
  // The label fills the part the knob leaves free: left when on, right when off.
  const CGRect label = on_ ? CGRectMake(box.minX(), box.minY() + 4, box.width() - kKnobWidth, 20)
                           : CGRectMake(box.minX() + kKnobWidth, box.minY() + 4, box.width() - kKnobWidth, 20);
  context->setFillColor(on_ ? CGColor::grey(1) : CGColor::grey(0.45f));
  UIStringDrawing::drawInRect(*context, on_ ? "ON" : "OFF", label, *font, UILineBreakMode::clip, UITextAlignment::center);
  CGPath knob;
  knob.addRoundedRect(on_ ? CGRectMake(box.maxX() - kKnobWidth, box.minY(), kKnobWidth, box.height())
                          : CGRectMake(box.minX(), box.minY(), kKnobWidth, box.height()),
                      kRadius);
  context->setFillColor(isHighlighted() ? CGColor::grey(0.85f) : CGColor::grey(0.93f));
  context->addPath(knob);
  context->fillPath();
  context->setStrokeColor(CGColor::grey(0.55f));
  // Filling used up the current path, so it is added again for the stroke.
  context->addPath(knob);
  context->strokePath();
  // Stroked last so that the knob does not cover the border.
  context->addPath(outline);
  context->strokePath();
}

BOPBOP_REGISTER(UISwitch) {
  cls.property<&UISwitch::isOn, &UISwitch::setOn>("on", {.getter = "isOn"});
  cls.method<&UISwitch::setOnAnimated>("setOn:animated:");
}
