/*
 * Holds text and its style and draws them in one go: a font is chosen, the text measured, the
 * block centred vertically and the string drawn into the current context. The setters only store a
 * value and ask for display; measuring waits for a draw or for sizeThatFits(). Shrinking belongs
 * to drawing alone, so sizeThatFits() reports the size in the label's own font.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

namespace {
constexpr CGFloat kDefaultFontSize = 17;
constexpr CGFloat kDisabledAlpha = 0.44f;
constexpr CGFloat kSmallestShrunkSize = 4;  // with no minimum given
}  // namespace

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(kDefaultFontSize)), textColor_(UIColor::blackColor()) {
  setBackgroundColor(UIColor::whiteColor());
  setUserInteractionEnabled(false);
}

void UILabel::setText(const Ref<NSString>& text) {
  text_ = text;
  setNeedsDisplay();
}

void UILabel::setFont(const Ref<UIFont>& font) {
  // Null puts back the system font at 17, since measuring and drawing use font_ without a check.
  font_ = font ? font : UIFont::systemFontOfSize(kDefaultFontSize);
  setNeedsDisplay();
}

void UILabel::setTextColor(const Ref<UIColor>& color) {
  textColor_ = color ? color : UIColor::blackColor();
  setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(const Ref<UIColor>& color) {
  // Null is kept, and a highlighted label then draws in textColor_.
  highlightedTextColor_ = color;
  setNeedsDisplay();
}

void UILabel::setShadowColor(const Ref<UIColor>& color) {
  // Null turns the shadow off.
  shadowColor_ = color;
  setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
  shadowOffset_ = offset;
  setNeedsDisplay();
}

void UILabel::setTextAlignment(UITextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void UILabel::setLineBreakMode(UILineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void UILabel::setNumberOfLines(NSInteger lines) {
  // A negative count becomes 0, which sets no limit on the lines.
  numberOfLines_ = std::max<NSInteger>(lines, 0);
  setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSizeToFitWidth_ = adjusts;
  setNeedsDisplay();
}

void UILabel::setMinimumFontSize(CGFloat size) {
  minimumFontSize_ = size;
  setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

// The height the text may take: the given one, or less if the allowed lines need less. With a line
// height of 20.4, two lines give 2 × 21 = 42, so a height of 100 becomes 42 and a height of 30
// stays 30.
CGFloat UILabel::heightLimit(const UIFont& font, CGFloat height) const {
  if (numberOfLines_ == 0) return height;
  return std::min(height, std::ceil(font.lineHeight()) * CGFloat(numberOfLines_));
}

Ref<UIFont> UILabel::fittingFont(CGFloat width) const {
  // Shrinking is for exactly one line; any other count, or no text, keeps the label's font.
  if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || !text_) return font_;
  const CGFloat smallest = minimumFontSize_ > 0 ? minimumFontSize_ : kSmallestShrunkSize;
  Ref<UIFont> font = font_;
  // Steps down a point at a time until the text fits or the smallest size is reached. With a
  // minimum of 10, a font of 10.5 goes to 10 and not 9.5, and the loop ends there even if the text
  // is still too wide. A font already at or below the minimum is left alone.
  while (font->pointSize() > smallest && UIStringDrawing::sizeWithFont(text_->utf8(), *font).width > width) {
    font = font->fontWithSize(std::max(smallest, font->pointSize() - 1));
  }
  return font;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  if (!text_ || text_->utf8().empty()) return CGSizeMake(0, 0);
  // The offered width is ignored for one line, so the result can be wider than it.
  if (numberOfLines_ == 1) return UIStringDrawing::sizeWithFont(text_->utf8(), *font_);
  // Unlimited height: as many lines as numberOfLines allows.
  const CGFloat limit = heightLimit(*font_, 1e6f);
  return UIStringDrawing::sizeWithFont(text_->utf8(), *font_, CGSizeMake(size.width, limit), lineBreakMode_);
}

void UILabel::drawRect(CGRect rect) { drawTextInRect(rect); }

void UILabel::drawTextInRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || !text_ || text_->utf8().empty()) return;
  const Ref<UIFont> font = fittingFont(rect.width());
  const std::string& text = text_->utf8();
  // Measured with the font chosen above, so the centring below suits the shrunk text.
  const CGSize size = numberOfLines_ == 1
                          ? UIStringDrawing::sizeWithFont(text, *font, rect.width(), lineBreakMode_)
                          : UIStringDrawing::sizeWithFont(
                                text, *font, CGSizeMake(rect.width(), heightLimit(*font, rect.height())), lineBreakMode_);
  // Full width, so that the alignment has room to work in; only the height is that of the text.
  // The offset is rounded down to a whole number: 44 high with text of 21 gives 11.5, so 11. Text
  // taller than the rectangle gives a negative offset and starts above it.
  const CGRect box = CGRectMake(rect.minX(), rect.minY() + std::floor((rect.height() - size.height) / 2), rect.width(),
                                size.height);
  // Saved and restored so that the fill colour and shadow do not carry over to what is drawn next
  // in this context.
  context->saveGState();
  const Ref<UIColor> color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
  ::CGColor fill = color->CGColor();
  // Scales the colour's own alpha: 1 becomes 0.44 and 0.5 becomes 0.22. The change is made to a
  // local colour, so textColor_ is untouched, and the shadow colour is not dimmed here.
  if (!enabled_) fill.alpha *= kDisabledAlpha;
  context->setFillColor(fill);
  if (shadowColor_) context->setShadow(shadowOffset_, shadowColor_->CGColor());
  // A one-line label set to word wrap is drawn with its tail truncated, as it has no second line
  // to wrap to.
  UIStringDrawing::drawInRect(*context, text, box, *font,
                              numberOfLines_ == 1 && lineBreakMode_ == UILineBreakMode::wordWrap
                                  ? UILineBreakMode::tailTruncation
                                  : lineBreakMode_,
                              textAlignment_);
  context->restoreGState();
}

BOPBOP_REGISTER(UILabel) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UILabel>(frame); });
  cls.property<&UILabel::text, &UILabel::setText>("text", {.storage = PropertyStorage::Copy});
  cls.property<&UILabel::textColor, &UILabel::setTextColor>("textColor", {.storage = PropertyStorage::Retain});
  cls.property<&UILabel::shadowColor, &UILabel::setShadowColor>("shadowColor", {.storage = PropertyStorage::Retain});
  cls.property<&UILabel::font, &UILabel::setFont>("font", {.storage = PropertyStorage::Retain});
  // The alignment crosses as int32_t, so it is converted in each direction here and not bound as a
  // property like the others.
  cls.method("textAlignment", [](UILabel* self) { return int32_t(self->textAlignment()); });
  cls.method("setTextAlignment:", [](UILabel* self, int32_t alignment) { self->setTextAlignment(UITextAlignment(alignment)); });
  cls.property<&UILabel::numberOfLines, &UILabel::setNumberOfLines>("numberOfLines");
  cls.property<&UILabel::adjustsFontSizeToFitWidth, &UILabel::setAdjustsFontSizeToFitWidth>("adjustsFontSizeToFitWidth");
  cls.property<&UILabel::minimumFontSize, &UILabel::setMinimumFontSize>("minimumFontSize");
  cls.property<&UILabel::isEnabled, &UILabel::setEnabled>("enabled", {.getter = "isEnabled"});
  cls.property<&UILabel::isHighlighted, &UILabel::setHighlighted>("highlighted", {.getter = "isHighlighted"});
}
