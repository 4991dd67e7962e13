#include "platform/ui/UIView.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"

UIView::~UIView() {
  for (const Ref<UIView>& view : subviews_) view->superview_ = nullptr;
}

void UIView::addSubview(const Ref<UIView>& view) {
  if (!view || view.get() == this) return;
  const Ref<UIView> kept = view;  // the old superview may hold the last reference
  kept->removeFromSuperview();
  kept->superview_ = this;
  subviews_.push_back(kept);
}

void UIView::removeFromSuperview() {
  const Ref<UIView> superview = superview_.lock();
  superview_ = nullptr;
  if (!superview) return;
  const Ref<UIView> self(this);  // alive until this call is done
  auto& siblings = superview->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

BOPBOP_REGISTER(UIView) {
  cls.property<&UIView::tag, &UIView::setTag>("tag");
  cls.property<&UIView::isUserInteractionEnabled, &UIView::setUserInteractionEnabled>(
      "userInteractionEnabled", {.getter = "isUserInteractionEnabled"});
  cls.property<&UIView::superview>("superview");
  cls.method<&UIView::addSubview>("addSubview:");
  cls.method<&UIView::removeFromSuperview>("removeFromSuperview");
}
