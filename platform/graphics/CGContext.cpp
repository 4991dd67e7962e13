/*
 * Draws paths, gradients, images and glyphs into a Cairo image surface. The graphics state is
 * split in two: Cairo holds the matrix, clip, line width and operator, while the states_ stack
 * holds colours, alpha, shadow, text mode and blend mode, and save and restore move both together.
 * Path calls become CGPath elements that appendElement turns into Cairo calls on the current path.
 * Painting, apart from clearRect, passes through composite, which wraps a drawing callback with
 * the alpha and shadow. The finished pixels leave as a copied image or as bytes.
 */
#include "platform/graphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- helpers -------------------------------------------------------------------------------------

namespace {

cairo_matrix_t toCairo(const CGAffineTransform& t) {
  cairo_matrix_t m;
  // Cairo takes its terms column by column, in the same order as the transform's fields: x' = a·x
  // + c·y + tx.
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

CGAffineTransform fromCairo(const cairo_matrix_t& m) {
  return {CGFloat(m.xx), CGFloat(m.yx), CGFloat(m.xy), CGFloat(m.yy), CGFloat(m.x0), CGFloat(m.y0)};
}

// Base space → Cairo's device space (y down).
cairo_matrix_t baseMatrix(CGOrigin origin, int height) {
  // For a bottom-left origin and height 480, y = 0 lands on device row 480 and y = 480 on row 0.
  cairo_matrix_t m;
  if (origin == CGOrigin::bottomLeft)
    cairo_matrix_init(&m, 1, 0, 0, -1, 0, height);
  else
    cairo_matrix_init_identity(&m);
  return m;
}

void setSource(cairo_t* cr, const CGColor& color) { cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha); }

// The platform's arc to a point: tangent to the line into the corner and to the line out of it.
void appendArcToPoint(cairo_t* cr, CGPoint corner, CGPoint toward, double radius) {
  // With nothing to be tangent to, the corner just becomes the current point.
  if (!cairo_has_current_point(cr)) {
    cairo_move_to(cr, corner.x, corner.y);
    return;
  }
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  double ax = x0 - corner.x, ay = y0 - corner.y, bx = toward.x - corner.x, by = toward.y - corner.y;
  double lengthA = std::hypot(ax, ay), lengthB = std::hypot(bx, by);
  double cross = ax * by - ay * bx;
  // No arc fits a zero radius, coincident points or a straight line, and the divisions below would
  // fail. Scaling by both lengths makes the last test one of angle, whatever the size of the
  // figure.
  if (radius <= 0 || lengthA == 0 || lengthB == 0 || std::abs(cross) < 1e-9 * lengthA * lengthB) {
    cairo_line_to(cr, corner.x, corner.y);
    return;
  }
  ax /= lengthA, ay /= lengthA, bx /= lengthB, by /= lengthB;
  // Rounding can push the dot product just past 1, where acos gives NaN. Example: from (0,0) with
  // corner (10,0), toward (10,10) and radius 5, the half angle is 45°, the tangent length 5 and
  // the centre (5,5). The line runs to (5,0), cross is -100, and the arc goes from -90° to 0°,
  // ending at (10,5).
  double halfAngle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0)) / 2;
  double tangent = radius / std::tan(halfAngle);
  double centreDistance = radius / std::sin(halfAngle);
  double bisectorX = ax + bx, bisectorY = ay + by, bisector = std::hypot(bisectorX, bisectorY);
  double cx = corner.x + bisectorX / bisector * centreDistance, cy = corner.y + bisectorY / bisector * centreDistance;
  double t1x = corner.x + ax * tangent, t1y = corner.y + ay * tangent;
  double t2x = corner.x + bx * tangent, t2y = corner.y + by * tangent;
  double start = std::atan2(t1y - cy, t1x - cx), end = std::atan2(t2y - cy, t2x - cx);
  cairo_line_to(cr, t1x, t1y);
  // The short way round: toward increasing angles exactly when the corner turns that way.
  if (cross < 0)
    cairo_arc(cr, cx, cy, radius, start, end);
  else
    cairo_arc_negative(cr, cx, cy, radius, start, end);
}

void appendElement(cairo_t* cr, const CGPath::Element& element) {
  switch (element.step) {
    case CGPath::Step::moveTo: cairo_move_to(cr, element.point.x, element.point.y); break;
    case CGPath::Step::lineTo:
      if (cairo_has_current_point(cr))
        cairo_line_to(cr, element.point.x, element.point.y);
      else
        cairo_move_to(cr, element.point.x, element.point.y);
      break;
    case CGPath::Step::arcToPoint: appendArcToPoint(cr, element.point, element.end, element.radius); break;
    case CGPath::Step::arc:
      // Clockwise means decreasing angles, which looks clockwise with y up and the other way round
      // with y down. Cairo joins an existing current point to the start of the arc with a line.
      if (element.clockwise)
        cairo_arc_negative(cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
      else
        cairo_arc(cr, element.point.x, element.point.y, element.radius, element.startAngle, element.endAngle);
      break;
    case CGPath::Step::rect:
      cairo_rectangle(cr, element.rect.minX(), element.rect.minY(), element.rect.width(), element.rect.height());
      break;
    case CGPath::Step::close: cairo_close_path(cr); break;
  }
}

cairo_operator_t toCairo(CGBlendMode mode) {
  switch (mode) {
    case CGBlendMode::copy: return CAIRO_OPERATOR_SOURCE;
    case CGBlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case CGBlendMode::normal: break;
  }
  return CAIRO_OPERATOR_OVER;
}

}  // namespace

// ---- creation and bytes --------------------------------------------------------------------------

Ref<CGContext> CGContext::createBitmap(int width, int height, CGColorModel model, CGOrigin origin) {
  if (!isAcceptableImageSize(width, height)) return nullptr;
  // Grey is kept as opaque RGB so that drawing composites exactly; it becomes one byte a pixel
  // when it leaves (pixelBytes).
  cairo_surface_t* surface =
      cairo_image_surface_create(model == CGColorModel::rgba ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // The Cairo context holds its own reference, so the surface now lives as long as it does. A
  // surface that could not be made shows up in the status below, and even a failed context has to
  // be destroyed.
  cairo_surface_destroy(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return nullptr;
  }
  return Ref<CGContext>(new CGContext(width, height, model, origin, cr));
}

CGContext::CGContext(int width, int height, CGColorModel model, CGOrigin origin, cairo_t* cairo)
    : width_(width), height_(height), model_(model), origin_(origin), cairo_(cairo), states_(1) {
  // The CTM calls multiply onto this matrix, so the flip stays underneath them. states_ starts
  // with one entry, which restoreGState never pops, so state() has something to return.
  cairo_matrix_t base = baseMatrix(origin, height);
  cairo_set_matrix(cairo_, &base);
  cairo_set_line_width(cairo_, 1);
}

CGContext::~CGContext() { cairo_destroy(cairo_); }

Ref<CGImage> CGContext::createImage() const {
  cairo_surface_t* source = cairo_get_target(cairo_);
  // Finishes pending drawing so that the raw bytes are current; the matching mark_dirty tells
  // Cairo that the copy was written behind its back.
  cairo_surface_flush(source);
  cairo_surface_t* copy =
      cairo_image_surface_create(cairo_image_surface_get_format(source), width_, height_);
  size_t bytes = size_t(cairo_image_surface_get_stride(source)) * size_t(height_);
  // The single memcpy is right only when both surfaces pad their rows alike.
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_stride(copy) != cairo_image_surface_get_stride(source)) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(source), bytes);
  cairo_surface_mark_dirty(copy);
  return CGImage::adoptSurface(copy, model_);
}

std::vector<uint8_t> CGContext::pixelBytes() const {
  // Borrows the surface for the one conversion instead of copying it first.
  return CGImage::adoptSurface(cairo_surface_reference(cairo_get_target(cairo_)), model_)->pixelBytes();
}

// ---- graphics state ------------------------------------------------------------------------------

void CGContext::saveGState() {
  cairo_save(cairo_);
  // The new top is a copy, so the current settings stay in force until changed.
  states_.push_back(state());
}

void CGContext::restoreGState() {
  // An unmatched restore is ignored: popping the last entry would leave state() without one, and
  // Cairo would enter an error state that stops further drawing.
  if (states_.size() < 2) return;
  states_.pop_back();
  cairo_restore(cairo_);
}

void CGContext::translateCTM(CGFloat tx, CGFloat ty) { cairo_translate(cairo_, tx, ty); }
void CGContext::scaleCTM(CGFloat sx, CGFloat sy) { cairo_scale(cairo_, sx, sy); }
void CGContext::rotateCTM(CGFloat radians) { cairo_rotate(cairo_, radians); }

void CGContext::concatCTM(const CGAffineTransform& transform) {
  cairo_matrix_t m = toCairo(transform);
  cairo_transform(cairo_, &m);
}

CGAffineTransform CGContext::getCTM() const {
  // Cairo's matrix includes the base flip, which is undone here. With a bottom-left origin, height
  // 100 and a translation by (10,20), Cairo maps y to 80 - y; the inverse flip turns that into y +
  // 20, so the caller sees its own translation. A fresh context gives the identity.
  cairo_matrix_t userToDevice, deviceToBase = baseMatrix(origin_, height_);
  cairo_get_matrix(cairo_, &userToDevice);
  cairo_matrix_invert(&deviceToBase);
  return fromCairo(userToDevice).concat(fromCairo(deviceToBase));
}

// Colours are just stored; they reach Cairo when something is painted, so a change between
// building a path and filling it counts.
void CGContext::setFillColor(const CGColor& color) { state().fill = color; }
void CGContext::setStrokeColor(const CGColor& color) { state().stroke = color; }
void CGContext::setAlpha(CGFloat alpha) { state().alpha = std::clamp(alpha, CGFloat(0), CGFloat(1)); }
// Kept by Cairo alone and measured in user space when the stroke is made, so a later scale widens
// the line too.
void CGContext::setLineWidth(CGFloat width) { cairo_set_line_width(cairo_, width); }

void CGContext::setBlendMode(CGBlendMode mode) {
  // Stored twice: composite decides by the field, Cairo blends by the operator. The two must
  // change together.
  state().blend = mode;
  cairo_set_operator(cairo_, toCairo(mode));
}

void CGContext::setShadow(CGSize offset, const CGColor& color) {
  state().shadowOffset = offset;
  state().shadow = color;
}

void CGContext::setTextDrawingMode(CGTextDrawingMode mode) { state().textMode = mode; }

// ---- paths ---------------------------------------------------------------------------------------

void CGContext::beginPath() { cairo_new_path(cairo_); }
void CGContext::moveToPoint(CGFloat x, CGFloat y) { appendElement(cairo_, {.step = CGPath::Step::moveTo, .point = {x, y}}); }
void CGContext::addLineToPoint(CGFloat x, CGFloat y) { appendElement(cairo_, {.step = CGPath::Step::lineTo, .point = {x, y}}); }

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
  appendElement(cairo_, {.step = CGPath::Step::arcToPoint, .point = {x1, y1}, .end = {x2, y2}, .radius = radius});
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  appendElement(cairo_, {.step = CGPath::Step::arc, .point = {x, y}, .radius = radius, .startAngle = startAngle,
                         .endAngle = endAngle, .clockwise = clockwise});
}

void CGContext::addRect(const CGRect& rect) { appendElement(cairo_, {.step = CGPath::Step::rect, .rect = rect}); }
void CGContext::closePath() { cairo_close_path(cairo_); }

void CGContext::addPath(const CGPath& path) {
  for (const CGPath::Element& element : path.elements()) appendElement(cairo_, element);
}

// ---- painting ------------------------------------------------------------------------------------

void CGContext::composite(const std::function<void()>& draw) {
  // Draws directly when there is neither shadow nor transparency. With copy or clear the alpha and
  // shadow are not applied at all.
  const State& current = state();
  bool shadow = current.shadow.alpha > 0;
  // Copy and clear replace what lies below; a group would widen that to the whole clip.
  if ((!shadow && current.alpha >= 1) || current.blend != CGBlendMode::normal) {
    draw();
    return;
  }
  // Collects the drawing on a temporary surface, so that alpha and shadow apply to the result as
  // one picture and not to its overlapping parts.
  cairo_push_group(cairo_);
  draw();
  cairo_pattern_t* group = cairo_pop_group(cairo_);
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  // Cairo gives the group a matrix for the current CTM. With both set to the identity the group
  // lies pixel for pixel where it was drawn, and the shadow offset is neither scaled nor rotated.
  cairo_pattern_set_matrix(group, &identity);
  cairo_save(cairo_);
  cairo_identity_matrix(cairo_);
  if (shadow) {
    // Device space has y down, so with a bottom-left origin a height of 3 becomes -3 and moves the
    // shadow up.
    CGFloat dy = origin_ == CGOrigin::bottomLeft ? -current.shadowOffset.height : current.shadowOffset.height;
    cairo_save(cairo_);
    cairo_translate(cairo_, current.shadowOffset.width, dy);
    cairo_set_source_rgba(cairo_, current.shadow.red, current.shadow.green, current.shadow.blue,
                          current.shadow.alpha * current.alpha);
    // Uses the group's coverage as a stencil for the shadow colour, whatever the colours drawn. A
    // shadow alpha of 0.5 under a context alpha of 0.5 gives 0.25.
    cairo_mask(cairo_, group);
    cairo_restore(cairo_);
  }
  // Comes after the shadow so that the drawing lies on top of it.
  cairo_set_source(cairo_, group);
  cairo_paint_with_alpha(cairo_, current.alpha);
  cairo_restore(cairo_);
  cairo_pattern_destroy(group);
}

void CGContext::fillCurrentPath(bool preserve, bool evenOdd) {
  composite([&] {
    setSource(cairo_, state().fill);
    cairo_set_fill_rule(cairo_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Keeps the path here; whether it is consumed is decided below, after compositing.
    cairo_fill_preserve(cairo_);
  });
  // Cairo's clip also follows the fill rule, so an even-odd fill must not leave its rule behind
  // for clip().
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
  if (!preserve) cairo_new_path(cairo_);
}

void CGContext::strokeCurrentPath(bool preserve) {
  composite([&] {
    setSource(cairo_, state().stroke);
    cairo_stroke_preserve(cairo_);
  });
  if (!preserve) cairo_new_path(cairo_);
}

void CGContext::fillPath() { fillCurrentPath(false, false); }
void CGContext::eoFillPath() { fillCurrentPath(false, true); }
void CGContext::strokePath() { strokeCurrentPath(false); }

void CGContext::drawPath(CGPathDrawingMode mode) {
  switch (mode) {
    case CGPathDrawingMode::fill: fillPath(); break;
    case CGPathDrawingMode::evenOddFill: eoFillPath(); break;
    case CGPathDrawingMode::stroke: strokePath(); break;
    case CGPathDrawingMode::fillStroke:
      // The path has to survive the fill for the stroke to use it. These are two composites, so
      // alpha and shadow apply to the fill and the stroke separately.
      fillCurrentPath(true, false);
      strokePath();
      break;
  }
}

// Cairo can only narrow a clip this way; the wider one comes back with restoreGState. The path is
// consumed.
void CGContext::clip() { cairo_clip(cairo_); }

void CGContext::clipToRect(const CGRect& rect) {
  // Drops any path under construction, which would otherwise join the clip. The rectangle painters
  // below do the same.
  cairo_new_path(cairo_);
  addRect(rect);
  cairo_clip(cairo_);
}

void CGContext::fillRect(const CGRect& rect) {
  cairo_new_path(cairo_);
  addRect(rect);
  fillPath();
}

void CGContext::strokeRect(const CGRect& rect) {
  cairo_new_path(cairo_);
  addRect(rect);
  strokePath();
}

void CGContext::clearRect(const CGRect& rect) {
  // The save brings the previous operator back afterwards. Skipping composite keeps the context's
  // alpha and shadow out of the clearing.
  cairo_save(cairo_);
  cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
  cairo_new_path(cairo_);
  addRect(rect);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
}

// ---- gradients and images ------------------------------------------------------------------------

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
  double dx = end.x - start.x, dy = end.y - start.y;
  // An axis of no length has no direction, and the band below divides by its length. Nothing is
  // drawn.
  if (dx == 0 && dy == 0) return;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const CGGradient::Stop& stop : gradient.stops())
    cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green, stop.color.blue,
                                      stop.color.alpha);
  // Continues the end colours past both ends; the clip below cuts off a side whose option is not
  // set.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_new_path(cairo_);
  composite([&] {
    cairo_save(cairo_);
    bool before = options & kGradientDrawsBeforeStart, after = options & kGradientDrawsAfterEnd;
    if (!before || !after) {
      // Keep to the band between the lines through the ends, across the axis, opening the
      // sides that extend: points are start + t·axis + s·normal. "Far" reaches past the clip,
      // and no further: Cairo's fixed-point coordinates overflow beyond about 8e6.
      double x1, y1, x2, y2;
      cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
      // Measured in axis lengths, since t and s both multiply vectors as long as the axis. For an
      // axis from (0,0) to (100,0) and a clip of 200 by 100 at the origin, it is (223.6 + 111.8) /
      // 100 + 1, about 4.35. With no options the band then covers x from 0 to 100 and y from about
      // -435 to 435.
      double far = (std::hypot(x2 - x1, y2 - y1) + std::hypot((x1 + x2) / 2 - start.x, (y1 + y2) / 2 - start.y)) /
                       std::hypot(dx, dy) + 1;
      double low = before ? -far : 0, high = after ? far : 1;
      auto corner = [&](double t, double s) { cairo_line_to(cairo_, start.x + t * dx - s * dy, start.y + t * dy + s * dx); };
      // The first line_to acts as a move, because the path was emptied before composite.
      corner(low, -far), corner(high, -far), corner(high, far), corner(low, far);
      cairo_close_path(cairo_);
      cairo_clip(cairo_);
    }
    cairo_set_source(cairo_, pattern);
    cairo_paint(cairo_);
    // Also removes the band from the clip.
    cairo_restore(cairo_);
  });
  cairo_pattern_destroy(pattern);
}

void CGContext::drawImage(const CGRect& rect, const CGImage& image) {
  // Maps image pixels, y down, into the rectangle. A 64 by 32 image in a 128 by 64 rectangle at
  // (10,20) is scaled by 2 and -2 and moved by (10,84): its top row lands at y = 84, its bottom
  // edge at y = 20.
  CGAffineTransform pixelToUser{rect.width() / CGFloat(image.width()), 0, 0, -rect.height() / CGFloat(image.height()),
                                rect.minX(), rect.maxY()};
  drawImageMapped(image, pixelToUser, &rect, false);
}

void CGContext::drawTiledImage(const CGRect& rect, const CGImage& image) {
  CGAffineTransform pixelToUser{rect.width() / CGFloat(image.width()), 0, 0, -rect.height() / CGFloat(image.height()),
                                rect.minX(), rect.maxY()};
  // The mapping sets the size and place of one tile; with no area, the repeats fill the clip.
  drawImageMapped(image, pixelToUser, nullptr, true);
}

void CGContext::drawImageMapped(const CGImage& image, const CGAffineTransform& pixelToUser, const CGRect* area,
                                bool tiled) {
  cairo_matrix_t userToPixel = toCairo(pixelToUser);
  // Cairo wants the mapping from user space to the pattern, hence the inversion. A rectangle
  // without width or height has no inverse, so nothing is drawn, and no pattern exists yet to
  // release.
  if (cairo_matrix_invert(&userToPixel) != CAIRO_STATUS_SUCCESS) return;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.cairoSurface());
  cairo_pattern_set_matrix(pattern, &userToPixel);
  // Padding keeps the image's edges solid where interpolation reaches past them.
  cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_new_path(cairo_);
  composite([&] {
    cairo_set_source(cairo_, pattern);
    if (area) {
      // Built inside the callback and used up by the fill, so no path is left for the caller.
      addRect(*area);
      cairo_fill(cairo_);
    } else {
      cairo_paint(cairo_);
    }
  });
  cairo_pattern_destroy(pattern);
}

void CGContext::drawGlyphs(const std::function<void(cairo_t*, bool outlines)>& showGlyphs) {
  CGTextDrawingMode mode = state().textMode;
  // Outlines are added to the current path, so leftovers from earlier path calls would be stroked
  // with the text. Invisible mode takes neither branch below and paints nothing.
  cairo_new_path(cairo_);
  if (mode == CGTextDrawingMode::fill || mode == CGTextDrawingMode::fillStroke) {
    // Filled glyphs come from the font's cached masks, much faster than filling outlines.
    composite([&] {
      setSource(cairo_, state().fill);
      showGlyphs(cairo_, false);
    });
  }
  if (mode == CGTextDrawingMode::stroke || mode == CGTextDrawingMode::fillStroke) {
    // Runs after the fill so that the outlines lie over the glyph bodies; stroking then consumes
    // the path.
    showGlyphs(cairo_, true);
    strokeCurrentPath(false);
  }
}
