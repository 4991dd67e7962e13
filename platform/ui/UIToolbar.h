#pragma once
// A bar of items from left to right: fixed spaces take their width, flexible spaces share what
// the buttons leave over, each item's button (or custom view) is centred in the bar's height.

#include <vector>

#include "platform/ui/UIBarButtonView.h"
#include "platform/ui/UIBarStyle.h"

class UIToolbar : public UIView {
  BOPBOP_CLASS(UIToolbar, UIView)

  static constexpr CGFloat kEdgeMargin = 6;
  static constexpr CGFloat kItemSpacing = 8;

  UIToolbar() : UIToolbar(CGRect{}) {}
  explicit UIToolbar(CGRect frame);
  ~UIToolbar() override;

  UIBarStyle barStyle() const noexcept { return barStyle_; }
  void setBarStyle(UIBarStyle style);
  const std::vector<Ref<UIBarButtonItem>>& items() const noexcept { return items_; }
  void setItems(std::vector<Ref<UIBarButtonItem>> items) { setItemsAnimated(std::move(items), false); }
  void setItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool animated);
  // The view shown for each item (nil for spaces), in the items' order.
  const std::vector<Ref<UIView>>& itemViews() const noexcept { return views_; }

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  void rebuild();

  UIBarStyle barStyle_ = UIBarStyleDefault;
  std::vector<Ref<UIBarButtonItem>> items_;
  std::vector<Ref<UIView>> views_;
};
