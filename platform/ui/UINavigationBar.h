#pragma once
// The bar at the top of a navigation controller's view: it shows the top item's title (or title
// view) and its left and right items; without a left item, a back button named after the item
// below (its back item's title, else its title, else "Back") runs the back handler.

#include <functional>
#include <vector>

#include "platform/ui/UIBarButtonView.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"

class UINavigationBar : public UIView {
  BOPBOP_CLASS(UINavigationBar, UIView)

  UINavigationBar() : UINavigationBar(CGRect{}) {}
  explicit UINavigationBar(CGRect frame);
  ~UINavigationBar() override;

  UIBarStyle barStyle() const noexcept { return barStyle_; }
  void setBarStyle(UIBarStyle style);
  const std::vector<Ref<UINavigationItem>>& items() const noexcept { return items_; }
  void setItems(std::vector<Ref<UINavigationItem>> items);
  Ref<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  Ref<UINavigationItem> backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  void setBackHandler(std::function<void()> handler) { back_ = std::move(handler); }

  // The views shown now (nil when there is none).
  Ref<UIView> leftView() const { return left_; }
  Ref<UIView> rightView() const { return right_; }
  Ref<UIView> titleView() const { return title_; }

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  void rebuild();
  void watch(const Ref<UINavigationItem>& item);
  Ref<UIView> viewForItem(const Ref<UIBarButtonItem>& item);
  // Stops hearing of the buttons' items shown until now.
  void forgetButtons();

  UIBarStyle barStyle_ = UIBarStyleDefault;
  std::vector<Ref<UINavigationItem>> items_;
  std::function<void()> back_;
  Ref<UIView> left_;
  Ref<UIView> right_;
  Ref<UIView> title_;
  std::vector<Ref<UIBarButtonItem>> buttonItems_;  // whose changes the bar hears
};
