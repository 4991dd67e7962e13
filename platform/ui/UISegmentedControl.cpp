/*
 * Keeps a row of segments and one selected index, lays the row out, turns touches into selections
 * and draws the result. segmentRects is the one source of geometry for both hit testing and
 * drawing, so what is touched matches what is seen. A touch down changes selected_ and then sends
 * the action, while setters change state and ask for a redraw without sending anything. In a
 * momentary control lit_ marks a touch in progress, and its end or cancel clears the selection
 * again.
 */
#include "platform/ui/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kBarHeight = 30;
constexpr CGFloat kPlainHeight = 44;
constexpr CGFloat kTitlePadding = 12;
const ::CGColor kDefaultTint{0.45f, 0.5f, 0.6f, 1};
// The chosen segment's colour outside the bar style, which darkens the tint instead.
const ::CGColor kSelectedBlue{0.16f, 0.44f, 0.9f, 1};

::CGColor scaled(::CGColor color, CGFloat factor) {
  // Capped at 1 because brightening can overshoot: grey 0.98 × 1.25 would be 1.225. Alpha is kept.
  return {std::min<CGFloat>(1, color.red * factor), std::min<CGFloat>(1, color.green * factor),
          std::min<CGFloat>(1, color.blue * factor), color.alpha};
}

// Measuring and drawing both take the font from here, so fitted widths suit the drawn titles.
Ref<UIFont> titleFont(UISegmentedControlStyle style) {
  return UIFont::boldSystemFontOfSize(style == UISegmentedControlStyleBar ? 12 : 13);
}

}  // namespace

UISegmentedControl::UISegmentedControl(CGRect frame) : UIControl(frame) { setBackgroundColor(nullptr); }

// Fits the frame to the titles in the plain style, 44 points high. Changing the style later does
// not resize it.
UISegmentedControl::UISegmentedControl(const std::vector<Ref<NSString>>& titles) : UISegmentedControl(CGRect{}) {
  for (const Ref<NSString>& title : titles) segments_.push_back({title});
  const CGSize size = sizeThatFits({});
  setFrame(CGRectMake(0, 0, size.width, size.height));
}

void UISegmentedControl::insertSegmentWithTitleAtIndexAnimated(const Ref<NSString>& title, NSUInteger index, bool) {
  // An index past the end appends.
  const size_t at = std::min<size_t>(index, segments_.size());
  segments_.insert(segments_.begin() + at, Segment{title});
  // Keeps the same segment selected: with 2 selected, inserting at 1 or 2 makes it 3, inserting at
  // 3 leaves it. No selection (-1) is below every position and stays.
  if (selected_ >= NSInteger(at)) ++selected_;
  setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = UISegmentedControlNoSegment;
  setNeedsDisplay();
}

Ref<NSString> UISegmentedControl::titleForSegmentAtIndex(NSUInteger index) const {
  return index < segments_.size() ? segments_[index].title : nullptr;
}

void UISegmentedControl::setTitleForSegmentAtIndex(const Ref<NSString>& title, NSUInteger index) {
  if (index >= segments_.size()) return;
  segments_[index].title = title;
  setNeedsDisplay();
}

CGFloat UISegmentedControl::widthForSegmentAtIndex(NSUInteger index) const {
  return index < segments_.size() ? segments_[index].width : 0;
}

void UISegmentedControl::setWidthForSegmentAtIndex(CGFloat width, NSUInteger index) {
  if (index >= segments_.size()) return;
  // A negative width becomes 0, which puts the segment back among those sharing the rest.
  segments_[index].width = std::max<CGFloat>(0, width);
  setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(NSUInteger index) const {
  return index < segments_.size() && segments_[index].enabled;
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, NSUInteger index) {
  if (index >= segments_.size()) return;
  segments_[index].enabled = enabled;
  setNeedsDisplay();
}

void UISegmentedControl::setSelectedSegmentIndex(NSInteger index) {
  // -1 is accepted and clears the selection; other indices outside the row are ignored. The size
  // is cast to signed because -1 compared with an unsigned size would count as huge and be
  // refused.
  if (index < UISegmentedControlNoSegment || index >= NSInteger(segments_.size())) return;
  selected_ = index;
  setNeedsDisplay();
}

void UISegmentedControl::setSegmentedControlStyle(UISegmentedControlStyle style) {
  style_ = style;
  setNeedsDisplay();
}

void UISegmentedControl::setTintColor(const Ref<UIColor>& color) {
  // Null brings back the default tint.
  tintColor_ = color;
  setNeedsDisplay();
}

// Ignores the size offered. Flexible segments will be drawn equally wide, so all are counted at
// the widest one's need: titles of 30 and 50 points need 54 and 74 with padding, and beside a
// fixed 60 the row takes 60 + 2 × 74 = 208.
CGSize UISegmentedControl::sizeThatFits(CGSize) const {
  const Ref<UIFont> font = titleFont(style_);
  CGFloat widest = 0, fixed = 0;
  size_t flexible = 0;
  for (const Segment& segment : segments_) {
    if (segment.width > 0) {
      fixed += segment.width;
      continue;
    }
    ++flexible;
    const CGFloat natural = segment.title ? UIStringDrawing::sizeWithFont(segment.title->utf8(), *font).width : 0;
    widest = std::max(widest, natural + 2 * kTitlePadding);
  }
  return CGSizeMake(fixed + widest * CGFloat(flexible), style_ == UISegmentedControlStyleBar ? kBarHeight : kPlainHeight);
}

std::vector<CGRect> UISegmentedControl::segmentRects() const {
  CGFloat fixed = 0;
  size_t flexible = 0;
  for (const Segment& segment : segments_) segment.width > 0 ? void(fixed += segment.width) : void(++flexible);
  const CGRect area = bounds();
  // In 300 points, one segment fixed at 100 leaves 100 for each of two flexible ones. When the
  // fixed widths use up everything the flexible ones get 0, and the row may run past the bounds
  // since fixed widths are not shrunk.
  const CGFloat shared = flexible ? std::max<CGFloat>(0, area.width() - fixed) / CGFloat(flexible) : 0;
  std::vector<CGRect> rects;
  CGFloat x = area.minX();
  for (const Segment& segment : segments_) {
    const CGFloat width = segment.width > 0 ? segment.width : shared;
    rects.push_back(CGRectMake(x, area.minY(), width, area.height()));
    x += width;
  }
  return rects;
}

NSInteger UISegmentedControl::segmentAtPoint(CGPoint point) const {
  const std::vector<CGRect> rects = segmentRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    // The right edge is excluded, so a shared border belongs to the segment on its right and one
    // of zero width is never hit. Only x is tested.
    if (point.x >= rects[i].minX() && point.x < rects[i].maxX()) return NSInteger(i);
  }
  return UISegmentedControlNoSegment;
}

bool UISegmentedControl::beginTrackingWithTouchWithEvent(UITouch* touch, UIEvent*) {
  const NSInteger segment = segmentAtPoint(touch->locationInView(this));
  // The order matters: the index is checked before it is used on segments_.
  if (segment == UISegmentedControlNoSegment || !segments_[segment].enabled) return false;
  if (momentary_) {
    // A momentary control sends on every accepted touch, even on the same segment; an ordinary one
    // sends only on a change. The index is set first so that the action's receiver reads the new
    // one.
    lit_ = segment;
    selected_ = segment;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
  } else if (segment != selected_) {
    selected_ = segment;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
  }
  return true;
}

void UISegmentedControl::endTrackingWithTouchWithEvent(UITouch*, UIEvent*) {
  // lit_ is set only by a momentary touch, so an ordinary control leaves here with its selection
  // intact.
  if (lit_ == UISegmentedControlNoSegment) return;
  lit_ = UISegmentedControlNoSegment;
  selected_ = UISegmentedControlNoSegment;
  setNeedsDisplay();
}

void UISegmentedControl::cancelTrackingWithEvent(UIEvent* event) {
  // The touch is not used there, so null will do.
  endTrackingWithTouchWithEvent(nullptr, event);
  UIControl::cancelTrackingWithEvent(event);
}

void UISegmentedControl::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || segments_.empty()) return;
  const bool bar = style_ == UISegmentedControlStyleBar;
  const ::CGColor tint = tintColor_ ? tintColor_->CGColor() : kDefaultTint;
  const CGFloat radius = bar ? 4 : 8;
  CGPath outline;
  // Half a point in, a line one point wide lies wholly inside the rect.
  outline.addRoundedRect(CGRectInset(rect, 0.5f, 0.5f), radius);
  context->saveGState();
  context->addPath(outline);
  // Rounds the row's outer corners, since the segments are filled as plain rectangles.
  context->clip();
  const std::vector<CGRect> rects = segmentRects();
  const Ref<UIFont> font = titleFont(style_);
  for (size_t i = 0; i < rects.size(); ++i) {
    const bool chosen = NSInteger(i) == selected_;
    const ::CGColor base = bar ? (chosen ? scaled(tint, 0.7f) : tint) : (chosen ? kSelectedBlue : CGColor::grey(0.98f));
    const Ref<CGGradient> shade = CGGradient::create({scaled(base, 1.25f), base});
    // Clips only narrow within a saved state, so each segment's clip must be undone before the
    // next one is set.
    context->saveGState();
    context->clipToRect(rects[i]);
    context->drawLinearGradient(*shade, CGPointMake(0, rect.minY()), CGPointMake(0, rect.maxY()), 0);
    context->restoreGState();
    if (const Ref<NSString>& title = segments_[i].title) {
      const CGFloat lineHeight = std::ceil(font->lineHeight());
      ::CGColor ink = bar || chosen ? CGColor::grey(1) : CGColor::grey(0.3f);
      // Either the segment or the whole control being disabled fades the title.
      if (!segments_[i].enabled || !isEnabled()) ink.alpha = 0.4f;
      context->setFillColor(ink);
      UIStringDrawing::drawInRect(*context, title->utf8(),
                                  CGRectMake(rects[i].minX() + 4, rect.midY() - lineHeight / 2, rects[i].width() - 8, lineHeight),
                                  *font, UILineBreakMode::tailTruncation, UITextAlignment::center);
    }
    // Drawn on the segment's own left edge after its fill, which would otherwise cover it; n
    // segments get n - 1 dividers.
    if (i > 0) {
      context->setFillColor(bar ? scaled(tint, 0.55f) : CGColor::grey(0.55f));
      context->fillRect(CGRectMake(rects[i].minX(), rect.minY(), 1, rect.height()));
    }
  }
  // Drops the rounded clip first, or it would cut off the outer half of the outline.
  context->restoreGState();
  context->setStrokeColor(bar ? scaled(tint, 0.55f) : CGColor::grey(0.55f));
  context->addPath(outline);
  context->strokePath();
}

BOPBOP_REGISTER(UISegmentedControl) {
  cls.property<&UISegmentedControl::selectedSegmentIndex, &UISegmentedControl::setSelectedSegmentIndex>(
      "selectedSegmentIndex");
  cls.property<&UISegmentedControl::numberOfSegments>("numberOfSegments");
  cls.property<&UISegmentedControl::tintColor, &UISegmentedControl::setTintColor>("tintColor",
                                                                                  {.storage = PropertyStorage::Retain});
  cls.property<&UISegmentedControl::isMomentary, &UISegmentedControl::setMomentary>("momentary",
                                                                                    {.getter = "isMomentary"});
}
