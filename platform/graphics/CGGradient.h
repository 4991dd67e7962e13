#pragma once
// A colour gradient: two or more colours at locations from 0 to 1, in increasing order.

#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/runtime/NSObject.h"

class CGGradient : public NSObject {
 public:
  struct Stop {
    CGFloat location;
    CGColor color;
  };

  // Without locations the colours are spread evenly from 0 to 1. Nil for fewer than two
  // colours, a location count that differs from the colour count, or locations out of order.
  static Ref<CGGradient> create(const std::vector<CGColor>& colors, const std::vector<CGFloat>& locations = {});

  const std::vector<Stop>& stops() const { return stops_; }

 private:
  explicit CGGradient(std::vector<Stop> stops) : stops_(std::move(stops)) {}
  std::vector<Stop> stops_;
};

enum CGGradientDrawingOptions : unsigned {
  kGradientDrawsBeforeStart = 1u,  // the first colour goes on before the start point
  kGradientDrawsAfterEnd = 2u,     // the last colour goes on past the end point
};
