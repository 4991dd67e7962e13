/*
 * Pairs colours with locations to form the stops, or returns nil when the two do not fit together.
 */
#include "platform/graphics/CGGradient.h"

Ref<CGGradient> CGGradient::create(const std::vector<CGColor>& colors, const std::vector<CGFloat>& locations) {
  if (colors.size() < 2 || (!locations.empty() && locations.size() != colors.size())) return nullptr;
  std::vector<Stop> stops;
  stops.reserve(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    CGFloat location = locations.empty() ? CGFloat(i) / CGFloat(colors.size() - 1) : locations[i];
    // Equal neighbours pass, which allows a hard colour edge; only a step back is refused.
    if (!stops.empty() && location < stops.back().location) return nullptr;
    stops.push_back({location, colors[i]});
  }
  return Ref<CGGradient>(new CGGradient(std::move(stops)));
}
