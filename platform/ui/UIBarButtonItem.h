#pragma once
// An item of a navigation bar or toolbar: a system item, a title or an image, or a view of the
// caller's; a press sends the action to the target (with the item as the argument when the
// selector takes one). Bars make the item's button when they show it (see UIBarButtonView.h).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/runtime/Selector.h"
#include "platform/ui/UIView.h"

enum UIBarButtonSystemItem : int32_t {
  UIBarButtonSystemItemDone = 0,
  UIBarButtonSystemItemCancel = 1,
  UIBarButtonSystemItemEdit = 2,
  UIBarButtonSystemItemSave = 3,
  UIBarButtonSystemItemAdd = 4,
  UIBarButtonSystemItemFlexibleSpace = 5,
  UIBarButtonSystemItemFixedSpace = 6,
  UIBarButtonSystemItemAction = 9,
  UIBarButtonSystemItemRefresh = 13,
  UIBarButtonSystemItemStop = 14,
};

enum UIBarButtonItemStyle : int32_t {
  UIBarButtonItemStylePlain = 0,
  UIBarButtonItemStyleBordered = 1,
  UIBarButtonItemStyleDone = 2,
};

class UIBarButtonItem : public NSObject {
  BOPBOP_CLASS(UIBarButtonItem, NSObject)

  UIBarButtonItem() = default;
  static Ref<UIBarButtonItem> itemWithSystemItem(UIBarButtonSystemItem item, const id& target, Selector action);
  static Ref<UIBarButtonItem> itemWithTitle(const Ref<NSString>& title, UIBarButtonItemStyle style, const id& target,
                                            Selector action);
  static Ref<UIBarButtonItem> itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style, const id& target,
                                            Selector action);
  static Ref<UIBarButtonItem> itemWithCustomView(const Ref<UIView>& view);

  // -1 when the item is not a system item.
  int32_t systemItem() const noexcept { return systemItem_; }
  bool isSpace() const noexcept {
    return systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace;
  }
  Ref<NSString> title() const { return title_; }
  void setTitle(const Ref<NSString>& title);
  Ref<UIImage> image() const { return image_; }
  void setImage(const Ref<UIImage>& image);
  UIBarButtonItemStyle style() const noexcept { return style_; }
  void setStyle(UIBarButtonItemStyle style);
  Ref<UIView> customView() const { return customView_; }
  void setCustomView(const Ref<UIView>& view);
  CGFloat width() const noexcept { return width_; }
  void setWidth(CGFloat width);
  bool isEnabled() const noexcept { return enabled_; }
  void setEnabled(bool enabled);
  int32_t tag() const noexcept { return tag_; }
  void setTag(int32_t tag) noexcept { tag_ = tag; }
  // Weak.
  id target() const { return target_.lock(); }
  void setTarget(const id& target) { target_ = target; }
  Selector action() const noexcept { return action_; }
  void setAction(Selector action) { action_ = action; }

  // Sends the action as a press does.
  void press();
  // Every bar showing the item hears of its changes, so that it rebuilds its buttons. An item
  // can be in a navigation bar and a toolbar at once, so each bar keeps its own handler.
  void setChangeHandler(const void* bar, std::function<void()> handler);
  void removeChangeHandler(const void* bar);

 private:
  void changed() const;

  int32_t systemItem_ = -1;
  Ref<NSString> title_;
  Ref<UIImage> image_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
  Ref<UIView> customView_;
  CGFloat width_ = 0;
  bool enabled_ = true;
  int32_t tag_ = 0;
  Weak<NSObject> target_;
  Selector action_;
  std::vector<std::pair<const void*, std::function<void()>>> changeHandlers_;
};
