#pragma once
// A bitmap drawing context: RGBA premultiplied (alpha last) or 8-bit grey, drawn with Cairo.
//
// Sections: creation and bytes; graphics state; paths; painting; gradients and images.
//
// Space: like the platform, a context's base space has its origin at the bottom left with y up
// (CGOrigin::bottomLeft). Views draw with y down and ask for CGOrigin::topLeft. Either way row 0
// of pixelBytes() is the top row of the picture. Paths, clips and images follow the current
// transform (CTM), which starts as the identity of the base space.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"
#include "platform/runtime/NSObject.h"

struct _cairo;

enum class CGOrigin { bottomLeft, topLeft };
enum class CGPathDrawingMode { fill, evenOddFill, stroke, fillStroke };
enum class CGTextDrawingMode { fill, stroke, fillStroke, invisible };
enum class CGBlendMode { normal, copy, clear };

class CGContext : public NSObject {
 public:
  // A zero-filled bitmap (transparent, or black for grey). Nil for a size of 0 or too large.
  static Ref<CGContext> createBitmap(int width, int height, CGColorModel model,
                                     CGOrigin origin = CGOrigin::bottomLeft);
  ~CGContext() override;

  int width() const { return width_; }
  int height() const { return height_; }
  CGColorModel colorModel() const { return model_; }
  CGOrigin origin() const { return origin_; }

  // A snapshot: later drawing does not change it.
  Ref<CGImage> createImage() const;
  // Top row first, tightly packed: premultiplied RGBA (4 bytes a pixel) or grey (1 byte).
  std::vector<uint8_t> pixelBytes() const;

  // ---- graphics state (saved and restored together) ----
  void saveGState();
  void restoreGState();
  void translateCTM(CGFloat tx, CGFloat ty);
  void scaleCTM(CGFloat sx, CGFloat sy);
  void rotateCTM(CGFloat radians);
  void concatCTM(const CGAffineTransform& transform);
  CGAffineTransform getCTM() const;  // user space → base space
  void setFillColor(const CGColor& color);
  void setStrokeColor(const CGColor& color);
  void setGrayFillColor(CGFloat grey, CGFloat alpha) { setFillColor(CGColor::grey(grey, alpha)); }
  void setGrayStrokeColor(CGFloat grey, CGFloat alpha) { setStrokeColor(CGColor::grey(grey, alpha)); }
  void setAlpha(CGFloat alpha);  // multiplies everything drawn
  void setLineWidth(CGFloat width);  // 1 at first
  void setBlendMode(CGBlendMode mode);
  // Offset in base space (y up for a bottom-left origin, y down for a top-left one); a hard
  // shadow in the colour under everything drawn afterwards. A transparent colour turns it off.
  void setShadow(CGSize offset, const CGColor& color);
  void setTextDrawingMode(CGTextDrawingMode mode);
  CGTextDrawingMode textDrawingMode() const { return state().textMode; }
  CGColor fillColor() const { return state().fill; }

  // ---- paths (the current path; painting consumes it) ----
  void beginPath();
  void moveToPoint(CGFloat x, CGFloat y);
  void addLineToPoint(CGFloat x, CGFloat y);
  void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
  void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  void addRect(const CGRect& rect);
  void closePath();
  void addPath(const CGPath& path);

  // ---- painting ----
  void fillPath();
  void eoFillPath();
  void strokePath();
  void drawPath(CGPathDrawingMode mode);
  void clip();  // intersects the clip with the current path (non-zero winding)
  void clipToRect(const CGRect& rect);
  void fillRect(const CGRect& rect);
  void strokeRect(const CGRect& rect);
  void clearRect(const CGRect& rect);  // to transparent (black in grey)

  // ---- gradients and images ----
  // Fills the clip along start → end; beyond the ends only where the options say so.
  void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
  // The image fills the rectangle with its top row at the rectangle's maximum y, as the
  // platform draws into its y-up space (a flipped space shows it upside down).
  void drawImage(const CGRect& rect, const CGImage& image);
  // The clip tiled with the image at the rectangle's size, one tile at the rectangle.
  void drawTiledImage(const CGRect& rect, const CGImage& image);
  // The image placed by `pixelToUser` (image pixels, y down from the top row, to user space),
  // filling `area`, or the whole clip when `area` is null; tiled repeats it without end.
  void drawImageMapped(const CGImage& image, const CGAffineTransform& pixelToUser, const CGRect* area, bool tiled);

  // Text of this layer (UIStringDrawing), painted by the text drawing mode: `showGlyphs` paints
  // the glyphs with the current source, or with `outlines` adds their outlines to the path.
  void drawGlyphs(const std::function<void(_cairo*, bool outlines)>& showGlyphs);

 private:
  struct State {
    CGColor fill{0, 0, 0, 1};
    CGColor stroke{0, 0, 0, 1};
    CGFloat alpha = 1;
    CGSize shadowOffset;
    CGColor shadow{0, 0, 0, 0};
    CGTextDrawingMode textMode = CGTextDrawingMode::fill;
    CGBlendMode blend = CGBlendMode::normal;
  };

  CGContext(int width, int height, CGColorModel model, CGOrigin origin, _cairo* cairo);
  const State& state() const { return states_.back(); }
  State& state() { return states_.back(); }
  // Runs a drawing that sets its own source and paints, with the context's alpha and shadow.
  void composite(const std::function<void()>& draw);
  void fillCurrentPath(bool preserve, bool evenOdd);
  void strokeCurrentPath(bool preserve);

  int width_;
  int height_;
  CGColorModel model_;
  CGOrigin origin_;
  _cairo* cairo_;
  std::vector<State> states_;
};
