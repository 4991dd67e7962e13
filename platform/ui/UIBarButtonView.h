#pragma once
// The button a bar shows for one item: the item's custom view, or a drawn button with the item's
// title, image or system symbol, bordered for the bordered and done styles; a back button has a
// pointed left end. A tap inside presses the item (or runs the back action).

#include <functional>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIControl.h"

class UIBarButtonView : public UIControl {
  BOPBOP_CLASS(UIBarButtonView, UIControl)

  static constexpr CGFloat kHeight = 30;
  static constexpr CGFloat kPadding = 10;

  UIBarButtonView() = default;
  explicit UIBarButtonView(const Ref<UIBarButtonItem>& item);
  // A back button titled `title` whose tap runs `back`.
  UIBarButtonView(const Ref<NSString>& title, std::function<void()> back);

  const Ref<UIBarButtonItem>& item() const noexcept { return item_; }
  Ref<NSString> title() const;
  bool isBackButton() const noexcept { return static_cast<bool>(back_); }

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;

 private:
  void pressed();
  bool bordered() const;
  void drawSymbol(CGContext& context, CGRect box) const;

  Ref<UIBarButtonItem> item_;
  Ref<NSString> backTitle_;
  std::function<void()> back_;
};
