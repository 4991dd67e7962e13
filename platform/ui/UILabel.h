#pragma once
// A view that shows text: one font and colour, an optional shadow, aligned and broken into at
// most numberOfLines lines (0: as many as fit), the block centred vertically in the bounds. A
// one-line label can shrink its font down to minimumFontSize to fit its width.

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/UIView.h"

class UILabel : public UIView {
  BOPBOP_CLASS(UILabel, UIView)

  UILabel() : UILabel(CGRect{}) {}
  explicit UILabel(CGRect frame);

  Ref<NSString> text() const { return text_; }
  void setText(const Ref<NSString>& text);
  Ref<UIFont> font() const { return font_; }
  void setFont(const Ref<UIFont>& font);
  Ref<UIColor> textColor() const { return textColor_; }
  void setTextColor(const Ref<UIColor>& color);
  Ref<UIColor> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(const Ref<UIColor>& color);
  Ref<UIColor> shadowColor() const { return shadowColor_; }
  void setShadowColor(const Ref<UIColor>& color);
  CGSize shadowOffset() const noexcept { return shadowOffset_; }
  void setShadowOffset(CGSize offset);
  UITextAlignment textAlignment() const noexcept { return textAlignment_; }
  void setTextAlignment(UITextAlignment alignment);
  UILineBreakMode lineBreakMode() const noexcept { return lineBreakMode_; }
  void setLineBreakMode(UILineBreakMode mode);
  NSInteger numberOfLines() const noexcept { return numberOfLines_; }
  void setNumberOfLines(NSInteger lines);
  bool adjustsFontSizeToFitWidth() const noexcept { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  CGFloat minimumFontSize() const noexcept { return minimumFontSize_; }
  void setMinimumFontSize(CGFloat size);
  bool isEnabled() const noexcept { return enabled_; }
  void setEnabled(bool enabled);
  bool isHighlighted() const noexcept { return highlighted_; }
  void setHighlighted(bool highlighted);

  // One line: the text's size; more: wrapped within the given width.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  // Draws the text into the rectangle as the label would into its bounds.
  void drawTextInRect(CGRect rect);

 private:
  // The font drawn with: the label's, shrunk for a one-line label that asks for it.
  Ref<UIFont> fittingFont(CGFloat width) const;
  CGFloat heightLimit(const UIFont& font, CGFloat height) const;

  Ref<NSString> text_;
  Ref<UIFont> font_;
  Ref<UIColor> textColor_;
  Ref<UIColor> highlightedTextColor_;
  Ref<UIColor> shadowColor_;
  CGSize shadowOffset_{0, -1};
  UITextAlignment textAlignment_ = UITextAlignment::left;
  UILineBreakMode lineBreakMode_ = UILineBreakMode::tailTruncation;
  NSInteger numberOfLines_ = 1;
  bool adjustsFontSizeToFitWidth_ = false;
  CGFloat minimumFontSize_ = 0;
  bool enabled_ = true;
  bool highlighted_ = false;
};
