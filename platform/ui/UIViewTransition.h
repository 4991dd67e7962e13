#pragma once
// Moving screens in and out: the views slide to their new frames in one view animation of
// kTransitionDuration (at once when not animated), and `done` runs when they have arrived, on the
// main run loop. Navigation pushes and pops and modal presentations share it.

#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/UIView.h"

inline constexpr NSTimeInterval kTransitionDuration = 0.3;

void transitionViews(const std::vector<std::pair<Ref<UIView>, CGRect>>& frames, bool animated, const id& owner,
                     std::function<void()> done);
