#pragma once
// Between views, layers and the view-animation block: how a change joins the open block and how
// an explicit animation's end is scheduled.

#include <memory>

#include "platform/ui/CALayer.h"

class CAAnimation;

// Inside an open animation block (animations enabled) the change from `from` to `to` of the
// layer's property is recorded for the commit; false outside one.
bool recordAnimatedChange(CALayer* layer, const char* key, const AnimatedValue& from, const AnimatedValue& to);

// The end of an animation added with addAnimation:forKey: `duration` from now.
void scheduleExplicitAnimationStop(const Ref<CALayer>& layer, const Ref<CAAnimation>& animation,
                                   const std::shared_ptr<AnimationOwner>& owner, NSTimeInterval duration);
