/*
 * Keeps a button's content in one table per kind, keyed by control state, and shows the entries
 * for the current state. Setters and state changes both end in showState(), which copies title,
 * colours and image into the label and image view and asks for layout and drawing. Layout then
 * places the two subviews side by side, while drawRect() paints only what lies behind them: a
 * background image or the look of the button type. The background image is looked up when needed
 * instead of being stored in a subview.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGPath.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kTitleFontSize = 15;
constexpr CGFloat kRoundedRectRadius = 9;
constexpr CGSize kDetailDisclosureSize{29, 31};
const ::CGColor kRoundedTitleBlue{0.2f, 0.31f, 0.52f, 1};
const ::CGColor kHighlightBlueTop{0.02f, 0.55f, 0.96f, 1};
const ::CGColor kHighlightBlueBottom{0.01f, 0.37f, 0.9f, 1};

void drawRoundedRectButton(CGContext& context, const CGRect& bounds, bool highlighted) {
  CGPath box;
  box.addRoundedRect(CGRectMake(bounds.minX() + 0.5f, bounds.minY() + 0.5f, bounds.width() - 1, bounds.height() - 1),
                     kRoundedRectRadius);
  // The clip below must not outlive the fill, or it would cut off the outer half of the outline
  // stroked afterwards.
  context.saveGState();
  context.addPath(box);
  if (highlighted) {
    // A gradient fills the whole clip area, so the box has to become the clip first. Both end
    // points have x 0 because the colours change only from top to bottom.
    context.clip();
    const Ref<CGGradient> gradient = CGGradient::create({kHighlightBlueTop, kHighlightBlueBottom});
    context.drawLinearGradient(*gradient, CGPointMake(0, bounds.minY()), CGPointMake(0, bounds.maxY()), 0);
  } else {
    context.setFillColor(CGColor::grey(1));
    context.fillPath();
  }
  context.restoreGState();
  // The clip or fill has used up the path, so it is added again for the outline.
  context.addPath(box);
  context.setStrokeColor(CGColor::grey(0.55f));
  context.setLineWidth(1);
  context.strokePath();
}

void drawDetailDisclosure(CGContext& context, const CGRect& bounds, bool highlighted) {
  // The smaller side decides, so the disc stays round. At 29 by 31 the radius is 14.5 - 2 = 12.5,
  // and the white rim of 14 still leaves half a unit free at the sides.
  const CGFloat radius = std::min(bounds.width(), bounds.height()) / 2 - 2;
  const CGPoint centre = CGPointMake(bounds.midX(), bounds.midY());
  context.setFillColor(CGColor::grey(1));
  context.addArc(centre.x, centre.y, radius + 1.5f, 0, float(2 * M_PI), false);
  context.fillPath();
  context.setFillColor(highlighted ? kHighlightBlueBottom : ::CGColor{0.14f, 0.44f, 0.85f, 1});
  context.addArc(centre.x, centre.y, radius, 0, float(2 * M_PI), false);
  context.fillPath();
  context.setStrokeColor(CGColor::grey(1));
  context.setLineWidth(3);
  // The arrow head is 5 wide and 10 high, centred on the disc with its tip to the right.
  context.moveToPoint(centre.x - 2.5f, centre.y - 5);
  context.addLineToPoint(centre.x + 2.5f, centre.y);
  context.addLineToPoint(centre.x - 2.5f, centre.y + 5);
  context.strokePath();
}

// Where a box of `size` goes in `area` for the control's alignments.
CGRect aligned(CGSize size, const CGRect& area, UIControlContentHorizontalAlignment horizontal,
               UIControlContentVerticalAlignment vertical) {
  // Centring is the default that the cases below replace. Rounding down keeps the offset whole: a
  // box 33 wide in an area 100 wide starts at 33, not 33.5. A box larger than its area gets a
  // negative offset and sticks out on both sides.
  CGFloat x = area.minX() + std::floor((area.width() - size.width) / 2);
  CGFloat y = area.minY() + std::floor((area.height() - size.height) / 2);
  if (horizontal == UIControlContentHorizontalAlignmentLeft) x = area.minX();
  if (horizontal == UIControlContentHorizontalAlignmentRight) x = area.maxX() - size.width;
  // The comma makes both assignments one statement under the if, so the size is stretched only for
  // fill.
  if (horizontal == UIControlContentHorizontalAlignmentFill) x = area.minX(), size.width = area.width();
  if (vertical == UIControlContentVerticalAlignmentTop) y = area.minY();
  if (vertical == UIControlContentVerticalAlignmentBottom) y = area.maxY() - size.height;
  if (vertical == UIControlContentVerticalAlignmentFill) y = area.minY(), size.height = area.height();
  return CGRectMake(x, y, size.width, size.height);
}

}  // namespace

UIButton::UIButton(CGRect frame)
    : UIControl(frame), titleLabel_(makeRef<UILabel>()), imageView_(makeRef<UIImageView>()) {
  titleLabel_->setBackgroundColor(nullptr);
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(kTitleFontSize));
  titleLabel_->setTextAlignment(UITextAlignment::center);
  titleLabel_->setLineBreakMode(UILineBreakMode::middleTruncation);
  titleLabel_->setShadowOffset(CGSizeMake(0, 0));
  // The image view goes in first, so the title lies above it where insets make them overlap.
  addSubview(imageView_);
  addSubview(titleLabel_);
  // Must be set before showState(), which reads the table to colour the label.
  titleColors_[UIControlStateNormal] = UIColor::whiteColor();
  showState();
}

Ref<UIButton> UIButton::buttonWithType(UIButtonType type) {
  auto button = makeRef<UIButton>();
  button->type_ = type;
  if (type == UIButtonTypeRoundedRect) {
    button->titleColors_[UIControlStateNormal] = makeRef<UIColor>(kRoundedTitleBlue);
    // White stays readable on the blue that the box turns to while highlighted.
    button->titleColors_[UIControlStateHighlighted] = UIColor::whiteColor();
    button->titleColors_[UIControlStateDisabled] = UIColor::colorWithWhiteAlpha(0.6f, 1);
  }
  if (type == UIButtonTypeDetailDisclosure) {
    button->setFrame(CGRectMake(0, 0, kDetailDisclosureSize.width, kDetailDisclosureSize.height));
  }
  // The constructor has already shown its white default, so the label needs the new colours copied
  // in again.
  button->showState();
  return button;
}

// ---- per-state content ----

template <class T>
Ref<T> UIButton::forState(const std::map<uint32_t, Ref<T>>& table, uint32_t state) {
  // The state is matched as a whole value. A combination such as highlighted and selected doesn't
  // fall back to the highlighted entry, but goes straight to the normal one.
  if (const auto found = table.find(state); found != table.end() && found->second) return found->second;
  const auto normal = table.find(UIControlStateNormal);
  // Null when there is no normal entry either, so callers have to expect an empty result.
  return normal != table.end() ? normal->second : nullptr;
}

template <class T>
void UIButton::setForState(std::map<uint32_t, Ref<T>>& table, const Ref<T>& value, uint32_t state) {
  // Null removes the entry instead of storing it, so that state goes back to the normal content.
  // Clearing the normal entry leaves states without their own entry with nothing.
  if (value) {
    table[state] = value;
  } else {
    table.erase(state);
  }
  showState();
}

void UIButton::setTitleForState(const Ref<NSString>& title, uint32_t state) { setForState(titles_, title, state); }
void UIButton::setTitleColorForState(const Ref<UIColor>& color, uint32_t state) { setForState(titleColors_, color, state); }
void UIButton::setTitleShadowColorForState(const Ref<UIColor>& color, uint32_t state) {
  setForState(titleShadowColors_, color, state);
}
void UIButton::setImageForState(const Ref<UIImage>& image, uint32_t state) { setForState(images_, image, state); }
void UIButton::setBackgroundImageForState(const Ref<UIImage>& image, uint32_t state) {
  setForState(backgroundImages_, image, state);
}

Ref<NSString> UIButton::titleForState(uint32_t state) const { return forState(titles_, state); }
Ref<UIColor> UIButton::titleColorForState(uint32_t state) const { return forState(titleColors_, state); }
Ref<UIColor> UIButton::titleShadowColorForState(uint32_t state) const { return forState(titleShadowColors_, state); }
Ref<UIImage> UIButton::imageForState(uint32_t state) const { return forState(images_, state); }
Ref<UIImage> UIButton::backgroundImageForState(uint32_t state) const { return forState(backgroundImages_, state); }

void UIButton::stateDidChange() { showState(); }

void UIButton::showState() {
  const uint32_t now = state();
  titleLabel_->setText(titleForState(now));
  titleLabel_->setTextColor(titleColorForState(now));
  titleLabel_->setShadowColor(titleShadowColorForState(now));
  imageView_->setImage(imageForState(now));
  // A new title or image can change the sizes, and the background is drawn by drawRect(), so both
  // layout and drawing are needed.
  setNeedsLayout();
  setNeedsDisplay();
}

// ---- layout ----

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
  contentEdgeInsets_ = insets;
  setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
  titleEdgeInsets_ = insets;
  setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
  imageEdgeInsets_ = insets;
  setNeedsLayout();
}

CGSize UIButton::contentSize() const {
  const CGSize title = titleLabel_->text() ? titleLabel_->sizeThatFits(CGSizeMake(0, 0)) : CGSizeMake(0, 0);
  const CGSize image = imageView_->image() ? imageView_->image()->size() : CGSizeMake(0, 0);
  // Widths add up because the image stands beside the title: a 20 by 24 image and a 40 by 18 title
  // need 60 by 24. Title and image insets aren't counted.
  return CGSizeMake(title.width + image.width, std::max(title.height, image.height));
}

CGSize UIButton::sizeThatFits(CGSize) const {
  // This type has a fixed size, whatever its content or insets.
  if (type_ == UIButtonTypeDetailDisclosure) return kDetailDisclosureSize;
  CGSize size = contentSize();
  if (const Ref<UIImage> background = currentBackgroundImage()) {
    // The background is compared before the insets are added. Content of 60 by 24 on an 80 by 20
    // background gives 80 by 24, and insets of 10 left and right make it 100 by 24.
    size.width = std::max(size.width, background->size().width);
    size.height = std::max(size.height, background->size().height);
  }
  return CGSizeMake(size.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                    size.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom);
}

void UIButton::layoutSubviews() {
  const CGRect content = UIEdgeInsetsInsetRect(bounds(), contentEdgeInsets_);
  const CGSize image = imageView_->image() ? imageView_->image()->size() : CGSizeMake(0, 0);
  CGSize title = titleLabel_->text() ? titleLabel_->sizeThatFits(CGSizeMake(0, 0)) : CGSizeMake(0, 0);
  // When space is short the title gives way and the image keeps its width. With 100 available, an
  // image of 30 and a title of 90, the title gets 70; an image wider than the content leaves it 0,
  // never less.
  title.width = std::min(title.width, std::max<CGFloat>(0, content.width() - image.width));
  // Image and title are aligned as one group, so centring applies to the pair and not to each
  // part.
  const CGRect both = aligned(CGSizeMake(image.width + title.width, std::max(image.height, title.height)), content,
                              contentHorizontalAlignment(), contentVerticalAlignment());
  const CGRect imageArea = CGRectMake(both.minX(), both.minY(), image.width, both.height());
  // Takes whatever the image leaves, which under fill alignment is all the extra width.
  const CGRect titleArea = CGRectMake(both.minX() + image.width, both.minY(), both.width() - image.width, both.height());
  // The area is exactly as wide as the image, so only the vertical alignment has an effect here.
  // The insets come last and change this frame alone, without moving the title.
  imageView_->setFrame(UIEdgeInsetsInsetRect(
      aligned(image, imageArea, UIControlContentHorizontalAlignmentCenter, contentVerticalAlignment()), imageEdgeInsets_));
  // The label spans its area, and the text alignment set below decides where the words sit in it.
  titleLabel_->setFrame(UIEdgeInsetsInsetRect(
      aligned(title, titleArea, UIControlContentHorizontalAlignmentFill, contentVerticalAlignment()), titleEdgeInsets_));
  // Set again at each layout, so an alignment given directly to the label doesn't last; use the
  // control's horizontal alignment.
  titleLabel_->setTextAlignment(contentHorizontalAlignment() == UIControlContentHorizontalAlignmentLeft    ? UITextAlignment::left
                                : contentHorizontalAlignment() == UIControlContentHorizontalAlignmentRight ? UITextAlignment::right
                                                                                                           : UITextAlignment::center);
}

void UIButton::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // A background image replaces the look of the type: a rounded-rect button that has one draws no
  // box. The image is drawn into the full rectangle, whatever its own size.
  if (const Ref<UIImage> background = currentBackgroundImage()) {
    background->drawInRect(*context, rect);
  } else if (type_ == UIButtonTypeRoundedRect) {
    drawRoundedRectButton(*context, rect, isHighlighted());
  } else if (type_ == UIButtonTypeDetailDisclosure) {
    drawDetailDisclosure(*context, rect, isHighlighted());
  }
}

BOPBOP_REGISTER(UIButton) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIButton>(frame); });
  // The number is cast unchecked; an unknown type draws no look of its own, just like a custom
  // button.
  cls.classMethod("buttonWithType:", [](int32_t type) { return UIButton::buttonWithType(UIButtonType(type)); });
  cls.method<&UIButton::setTitleForState>("setTitle:forState:");
  cls.method<&UIButton::setTitleColorForState>("setTitleColor:forState:");
  cls.method<&UIButton::titleForState>("titleForState:");
  // This and the two below are registered with a getter only; scripts change the title through
  // setTitle:forState:.
  cls.property<&UIButton::currentTitle>("currentTitle");
  cls.property<&UIButton::titleLabel>("titleLabel");
  cls.property<&UIButton::imageView>("imageView");
}
