#pragma once
// A rectangle of the screen in a tree of views: frame in the superview's coordinates, tag,
// whether touches reach it, and its subviews in back-to-front order. A view owns its subviews;
// the superview link is weak.

#include <cstdint>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

class UIView : public NSObject {
  BOPBOP_CLASS(UIView, NSObject)

  UIView() = default;
  explicit UIView(CGRect frame) : frame_(frame) {}
  ~UIView() override;

  CGRect frame() const noexcept { return frame_; }
  void setFrame(CGRect frame) noexcept { frame_ = frame; }
  int32_t tag() const noexcept { return tag_; }
  void setTag(int32_t tag) noexcept { tag_ = tag; }
  bool isUserInteractionEnabled() const noexcept { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) noexcept { userInteractionEnabled_ = enabled; }

  Ref<UIView> superview() const { return superview_.lock(); }
  const std::vector<Ref<UIView>>& subviews() const noexcept { return subviews_; }
  // On top of the other subviews; a view that has a superview leaves it first.
  void addSubview(const Ref<UIView>& view);
  void removeFromSuperview();

 private:
  CGRect frame_{};
  int32_t tag_ = 0;
  bool userInteractionEnabled_ = true;
  Weak<UIView> superview_;
  std::vector<Ref<UIView>> subviews_;
};
