/*
 * Measures and draws text by laying it out with Pango, in points with y down. Each call builds a
 * short-lived TextLayout whose constructor does the work: it breaks the text, decides how many
 * lines fit, and records their widths and baselines. Measuring and drawing share that constructor,
 * so for the same arguments the size returned by a draw is the one that measuring gives. The
 * methods differ in the limits, break mode and alignment they pass.
 */
#include "platform/graphics/UIStringDrawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/graphics/FontLibrary.h"

namespace {

// Infinity stands for no limit: the isfinite checks then leave the layout's width unset, and every
// line passes the height test.
constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::infinity();

struct LayoutRelease {
  // Layouts are reference-counted GObjects, so the reference is dropped with unref and not with
  // delete.
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

bool truncates(UILineBreakMode mode) {
  return mode == UILineBreakMode::headTruncation || mode == UILineBreakMode::tailTruncation ||
         mode == UILineBreakMode::middleTruncation;
}

// Pango counts in 1/1024 of a unit, so 14336 gives 14.
CGFloat fromPango(int units) { return CGFloat(units) / PANGO_SCALE; }

// Whole points, without letting float noise add a point.
CGFloat roundUp(CGFloat value) { return std::ceil(value - 1e-3f); }

struct LineBox {
  CGFloat width;
  CGFloat baseline;  // from the top of the text
};

// Text laid out for a box; `lines` are the ones that fit.
class TextLayout {
 public:
  // The order matters: the text and width must be set before the lines are counted, and the count
  // must be known before truncation is set up.
  TextLayout(std::string_view text, const UIFont& font, CGFloat width, CGFloat height, UILineBreakMode mode, bool singleLine)
      : layout_(pango_layout_new(FontLibrary::shared().context())) {
    std::string valid(text);
    // Pango needs valid UTF-8. The repaired copy is a separate allocation with replacement
    // characters for the bad bytes, freed once it has been copied.
    if (!g_utf8_validate(valid.data(), gssize(valid.size()), nullptr)) {
      gchar* repaired = g_utf8_make_valid(valid.data(), gssize(valid.size()));
      valid = repaired;
      g_free(repaired);
    }
    PangoLayout* layout = layout_.get();
    pango_layout_set_font_description(layout, font.pangoDescription());
    pango_layout_set_text(layout, valid.data(), int(valid.size()));
    // In clip mode the width stays unset, so lines end only at breaks in the text and may run past
    // the box.
    if (std::isfinite(width) && mode != UILineBreakMode::clip) {
      pango_layout_set_width(layout, int(std::lround(double(width) * PANGO_SCALE)));
      // The word mode still breaks inside a word that is wider than the whole line.
      pango_layout_set_wrap(layout, mode == UILineBreakMode::characterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    // Counted while the text is fully wrapped, because ellipsizing changes how many lines there
    // are.
    size_t fitting = singleLine ? 1 : countFittingLines(height);
    if (truncates(mode) && std::isfinite(width)) {
      // Pango ellipsizes the last line it may show once it knows how many that is.
      pango_layout_set_ellipsize(layout, mode == UILineBreakMode::headTruncation     ? PANGO_ELLIPSIZE_START
                                         : mode == UILineBreakMode::middleTruncation ? PANGO_ELLIPSIZE_MIDDLE
                                                                                     : PANGO_ELLIPSIZE_END);
      // A negative height is a number of lines per paragraph, not a distance: -2 allows two.
      pango_layout_set_height(layout, -int(fitting));
    }
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      // The limit given to Pango holds for each paragraph, so text with line breaks can still have
      // more lines than fit.
      if (lines_.size() == fitting) break;
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      lines_.push_back({fromPango(logical.width), fromPango(pango_layout_iter_get_baseline(iter))});
      size_.width = std::max(size_.width, fromPango(logical.width));
      // Overwritten on each pass, so it ends as the bottom of the last kept line, while the width
      // is the widest one.
      size_.height = fromPango(logical.y + logical.height);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // An unwrapped line can be wider than the box, but the reported width stays within it.
    if (std::isfinite(width)) size_.width = std::min(size_.width, width);
  }

  CGSize roundedSize() const { return {roundUp(size_.width), roundUp(size_.height)}; }

  void draw(CGContext& context, CGPoint origin, CGFloat alignWidth, UITextAlignment alignment) const {
    // The factor is the share of free space put before the line: a 60-point line centred in 100
    // starts at 20. A line wider than the box gives a negative offset, so 120 in 100 starts at
    // -10.
    CGFloat factor = alignment == UITextAlignment::center ? 0.5f : alignment == UITextAlignment::right ? 1.0f : 0.0f;
    context.drawGlyphs([&](cairo_t* cr, bool outlines) {
      for (size_t i = 0; i < lines_.size(); ++i) {
        cairo_move_to(cr, origin.x + (alignWidth - lines_[i].width) * factor, origin.y + lines_[i].baseline);
        // Index i fits both lists, since lines_ was filled from the first layout line without
        // gaps. The read-only getter suits this, as the glyphs are not changed.
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout_.get(), int(i));
        if (outlines)
          pango_cairo_layout_line_path(cr, line);
        else
          pango_cairo_show_layout_line(cr, line);
      }
    });
  }

 private:
  size_t countFittingLines(CGFloat height) const {
    size_t count = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      // The first line counts even if it is too tall, so the result is at least 1. With lines of
      // 16 points, a height of 40 gives 2: 32 fits and 48 does not. The small tolerance keeps
      // rounding from losing a line that fits exactly.
      if (count > 0 && fromPango(logical.y + logical.height) > height + 1e-3f) break;
      ++count;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return count;
  }

  std::unique_ptr<PangoLayout, LayoutRelease> layout_;
  std::vector<LineBox> lines_;
  CGSize size_;
};

}  // namespace

CGSize UIStringDrawing::sizeWithFont(std::string_view text, const UIFont& font) {
  return TextLayout(text, font, kUnlimited, kUnlimited, UILineBreakMode::wordWrap, false).roundedSize();
}

CGSize UIStringDrawing::sizeWithFont(std::string_view text, const UIFont& font, CGFloat width, UILineBreakMode mode) {
  // Only truncation shortens a single line; the other modes just cut it at the width.
  UILineBreakMode single = truncates(mode) ? mode : UILineBreakMode::clip;
  // Clip mode prevents wrapping here; otherwise the first line would end at a word break and
  // measure too short.
  return TextLayout(text, font, width, kUnlimited, single, true).roundedSize();
}

CGSize UIStringDrawing::sizeWithFont(std::string_view text, const UIFont& font, CGSize constraint, UILineBreakMode mode) {
  return TextLayout(text, font, constraint.width, constraint.height, mode, false).roundedSize();
}

CGSize UIStringDrawing::drawAtPoint(CGContext& context, std::string_view text, CGPoint point, const UIFont& font) {
  TextLayout layout(text, font, kUnlimited, kUnlimited, UILineBreakMode::wordWrap, false);
  // Left alignment multiplies the free space by 0, so the width of 0 has no effect and each line
  // starts at the point.
  layout.draw(context, point, 0, UITextAlignment::left);
  return layout.roundedSize();
}

CGSize UIStringDrawing::drawInRect(CGContext& context, std::string_view text, const CGRect& rect, const UIFont& font,
                                   UILineBreakMode mode, UITextAlignment alignment) {
  TextLayout layout(text, font, rect.width(), rect.height(), mode, false);
  // Unwrapped lines may pass the rectangle's edge, so this mode needs a real clip. The same test
  // guards the restore below, which keeps saves and restores paired.
  if (mode == UILineBreakMode::clip) {
    context.saveGState();
    context.clipToRect(rect);
  }
  layout.draw(context, rect.origin, rect.width(), alignment);
  if (mode == UILineBreakMode::clip) context.restoreGState();
  // The size of the laid-out text, rounded up to whole points, not that of the rectangle.
  return layout.roundedSize();
}
