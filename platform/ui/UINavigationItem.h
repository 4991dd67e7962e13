#pragma once
// What a navigation bar shows for one screen: its title (or title view), the items at its left
// and right, and the item its back button takes from it on the next screen.

#include <functional>

#include "platform/ui/UIBarButtonItem.h"

class UINavigationItem : public NSObject {
  BOPBOP_CLASS(UINavigationItem, NSObject)

  UINavigationItem() = default;
  explicit UINavigationItem(const Ref<NSString>& title) : title_(title) {}

  Ref<NSString> title() const { return title_; }
  void setTitle(const Ref<NSString>& title);
  Ref<UIView> titleView() const { return titleView_; }
  void setTitleView(const Ref<UIView>& view);
  Ref<UIBarButtonItem> leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(const Ref<UIBarButtonItem>& item) { setLeftBarButtonItemAnimated(item, false); }
  void setLeftBarButtonItemAnimated(const Ref<UIBarButtonItem>& item, bool animated);
  Ref<UIBarButtonItem> rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(const Ref<UIBarButtonItem>& item) { setRightBarButtonItemAnimated(item, false); }
  void setRightBarButtonItemAnimated(const Ref<UIBarButtonItem>& item, bool animated);
  Ref<UIBarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(const Ref<UIBarButtonItem>& item);
  bool hidesBackButton() const noexcept { return hidesBackButton_; }
  void setHidesBackButton(bool hides);

  // The bar showing the item rebuilds its buttons on a change.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed() const {
    if (changed_) changed_();
  }

  Ref<NSString> title_;
  Ref<UIView> titleView_;
  Ref<UIBarButtonItem> left_;
  Ref<UIBarButtonItem> right_;
  Ref<UIBarButtonItem> back_;
  bool hidesBackButton_ = false;
  std::function<void()> changed_;
};
