#pragma once
// A path kept as a list of drawing steps, to be built once and added to a context
// (CGContext::addPath) any number of times. Coordinates are in the user space of the context at
// the moment the path is added.

#include <algorithm>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class CGPath {
 public:
  enum class Step { moveTo, lineTo, arcToPoint, arc, rect, close };
  struct Element {
    Step step = Step::moveTo;
    CGPoint point{};    // moveTo, lineTo, arcToPoint (the corner), arc (the centre)
    CGPoint end{};      // arcToPoint: the point the second tangent runs toward
    CGFloat radius = 0;
    CGFloat startAngle = 0;                // arc, radians from +x toward +y
    CGFloat endAngle = 0;
    bool clockwise = false;                // arc: toward decreasing angles
    CGRect rect{};                         // rect
  };

  void moveToPoint(CGFloat x, CGFloat y) { elements_.push_back({.step = Step::moveTo, .point = {x, y}}); }
  void addLineToPoint(CGFloat x, CGFloat y) { elements_.push_back({.step = Step::lineTo, .point = {x, y}}); }
  // A line to the first tangent point and an arc of `radius` tangent to the line from the
  // current point to (x1, y1) and to the line from there to (x2, y2).
  void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    elements_.push_back({.step = Step::arcToPoint, .point = {x1, y1}, .end = {x2, y2}, .radius = radius});
  }
  void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    elements_.push_back({.step = Step::arc, .point = {x, y}, .radius = radius, .startAngle = startAngle,
                         .endAngle = endAngle, .clockwise = clockwise});
  }
  void addRect(const CGRect& rect) { elements_.push_back({.step = Step::rect, .rect = rect}); }
  void closeSubpath() { elements_.push_back({.step = Step::close}); }

  // A closed rectangle with corners of `radius` (clamped to half the shorter side).
  void addRoundedRect(const CGRect& rect, CGFloat radius) {
    radius = std::max<CGFloat>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    moveToPoint(rect.minX() + radius, rect.minY());
    addArcToPoint(rect.maxX(), rect.minY(), rect.maxX(), rect.maxY(), radius);
    addArcToPoint(rect.maxX(), rect.maxY(), rect.minX(), rect.maxY(), radius);
    addArcToPoint(rect.minX(), rect.maxY(), rect.minX(), rect.minY(), radius);
    addArcToPoint(rect.minX(), rect.minY(), rect.maxX(), rect.minY(), radius);
    closeSubpath();
  }

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};
