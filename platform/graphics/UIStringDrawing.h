#pragma once
// Measuring and drawing UTF-8 text with a font, the platform's string drawing.
//
// Text is laid out from the top left of its box with y down, so a context for views (top-left
// origin) shows it upright; in a y-up context it comes out upside down, as on the platform.
// It is painted with the context's fill colour (and stroke colour, by the text drawing mode),
// alpha and shadow. Sizes are whole points, rounded up, so that a box of the measured size holds
// the text without wrapping it.
//
// Lines: every mode but clipping wraps when a width is given (at words, a word longer than the
// line breaks between characters; characterWrap always between characters). Clipping never
// wraps and cuts lines at the box's edges. The truncating modes end the last line that fits
// with an ellipsis. A box shows the lines that fit its height, at least one.

#include <string_view>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIFont.h"

enum class UILineBreakMode { wordWrap = 0, characterWrap, clip, headTruncation, tailTruncation, middleTruncation };
enum class UITextAlignment { left = 0, center, right };

class UIStringDrawing {
 public:
  // One line per paragraph, no width limit.
  static CGSize sizeWithFont(std::string_view text, const UIFont& font);
  // A single line no wider than `width`.
  static CGSize sizeWithFont(std::string_view text, const UIFont& font, CGFloat width, UILineBreakMode mode);
  // The lines that fit within the size.
  static CGSize sizeWithFont(std::string_view text, const UIFont& font, CGSize constraint, UILineBreakMode mode);

  // Each returns the size drawn, as the matching measurement would.
  static CGSize drawAtPoint(CGContext& context, std::string_view text, CGPoint point, const UIFont& font);
  static CGSize drawInRect(CGContext& context, std::string_view text, const CGRect& rect, const UIFont& font,
                           UILineBreakMode mode = UILineBreakMode::wordWrap,
                           UITextAlignment alignment = UITextAlignment::left);
};
