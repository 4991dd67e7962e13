/*
 * Gives views their target frames, either directly or inside one UIView animation. Callers must
 * allow for `done` running before the call returns when not animated.
 */
#include "platform/ui/UIViewTransition.h"

#include "platform/foundation/NSDelayedPerforming.h"

void transitionViews(const std::vector<std::pair<Ref<UIView>, CGRect>>& frames, bool animated, const id& owner,
                     std::function<void()> done) {
  if (!animated) {
    for (const auto& [view, frame] : frames) view->setFrame(frame);
    done();
    return;
  }
  UIView::beginAnimationsContext(nullptr, nullptr);
  UIView::setAnimationDuration(kTransitionDuration);
  for (const auto& [view, frame] : frames) view->setFrame(frame);
  UIView::commitAnimations();
  // Waits exactly as long as the animation set up above.
  NSDelayedPerforming::performAfterDelay(owner, Selector("finishTransition"), nullptr, kTransitionDuration,
                                         std::move(done));
}
