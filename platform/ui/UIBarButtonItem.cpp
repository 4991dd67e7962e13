/*
 * Builds bar items and tells the bars that show them when something visible changes. Setters for
 * title, image, style, custom view, width and enabled state store the value first and then call
 * changed(), so a handler that rebuilds a button reads the new value. Target, action and tag take
 * effect without a notification, since press() looks up target and action at the moment of the
 * press. Handlers are keyed by the bar's address, one for each bar.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/runtime/ClassBuilder.h"

namespace {

// The words of the system items that show words; the others show drawn symbols or nothing.
Ref<NSString> systemTitle(UIBarButtonSystemItem item) {
  switch (item) {
    case UIBarButtonSystemItemDone: return "Done"_ns;
    case UIBarButtonSystemItemCancel: return "Cancel"_ns;
    case UIBarButtonSystemItemEdit: return "Edit"_ns;
    case UIBarButtonSystemItemSave: return "Save"_ns;
    case UIBarButtonSystemItemAdd: return "+"_ns;
    default: return nullptr;
  }
}

}  // namespace

Ref<UIBarButtonItem> UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem item, const id& target, Selector action) {
  auto made = makeRef<UIBarButtonItem>();
  made->systemItem_ = item;
  made->title_ = systemTitle(item);
  // Done and Save get the emphasised style. Every other system item is bordered, which includes
  // the symbol items and the spaces.
  made->style_ = item == UIBarButtonSystemItemDone || item == UIBarButtonSystemItemSave ? UIBarButtonItemStyleDone
                                                                                         : UIBarButtonItemStyleBordered;
  made->target_ = target;
  made->action_ = action;
  return made;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(const Ref<NSString>& title, UIBarButtonItemStyle style,
                                                    const id& target, Selector action) {
  auto made = makeRef<UIBarButtonItem>();
  made->title_ = title;
  made->style_ = style;
  made->target_ = target;
  made->action_ = action;
  return made;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style,
                                                    const id& target, Selector action) {
  // The null title matters: a button view prefers a title over an image, so the image shows only
  // while the title is null.
  auto made = itemWithTitle(nullptr, style, target, action);
  made->image_ = image;
  return made;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(const Ref<UIView>& view) {
  auto made = makeRef<UIBarButtonItem>();
  // Style stays plain and there is no target or action, so press() does nothing on such an item
  // until both are set.
  made->customView_ = view;
  return made;
}

void UIBarButtonItem::setTitle(const Ref<NSString>& title) {
  title_ = title;
  changed();
}

void UIBarButtonItem::setImage(const Ref<UIImage>& image) {
  image_ = image;
  changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
  style_ = style;
  changed();
}

void UIBarButtonItem::setCustomView(const Ref<UIView>& view) {
  customView_ = view;
  changed();
}

void UIBarButtonItem::setWidth(CGFloat width) {
  width_ = width;
  changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void UIBarButtonItem::press() {
  // Locks the weak target once, so it stays alive for the whole call. A target that has already
  // gone gives null, and the press is dropped silently.
  const id receiver = target();
  if (!receiver || !action_ || !enabled_) return;
  // Holds the item during the call, because the action may make a bar drop its last reference to
  // it.
  const Ref<UIBarButtonItem> self(this);
  if (action_.argumentCount() == 0) {
    receiver->performSelector(action_);
  } else {
    receiver->performSelectorWithObject(action_, self);
  }
}

void UIBarButtonItem::setChangeHandler(const void* bar, std::function<void()> handler) {
  // Removing first keeps one entry for each bar, so a bar that registers twice is still called
  // once per change.
  removeChangeHandler(bar);
  changeHandlers_.emplace_back(bar, std::move(handler));
}

void UIBarButtonItem::removeChangeHandler(const void* bar) {
  // The address is only compared, not dereferenced, and an unknown bar leaves the list as it was.
  std::erase_if(changeHandlers_, [bar](const auto& entry) { return entry.first == bar; });
}

void UIBarButtonItem::changed() const {
  // A bar rebuilding sets its handler again; call a copy.
  const auto handlers = changeHandlers_;
  // A handler removed by an earlier one in this round still runs, because the loop walks the copy.
  for (const auto& [bar, handler] : handlers) handler();
}

BOPBOP_REGISTER(UIBarButtonItem) {
  cls.classMethod("itemWithSystemItem:target:action:", [](int32_t item, id target, Selector action) {
    // The number is cast without a range check; a value outside the known items simply gets no
    // title and the bordered style.
    return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem(item), target, action);
  });
  cls.classMethod("itemWithTitle:style:target:action:", [](Ref<NSString> title, int32_t style, id target, Selector action) {
    return UIBarButtonItem::itemWithTitle(title, UIBarButtonItemStyle(style), target, action);
  });
  cls.property<&UIBarButtonItem::title, &UIBarButtonItem::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&UIBarButtonItem::image, &UIBarButtonItem::setImage>("image");
  cls.property<&UIBarButtonItem::customView, &UIBarButtonItem::setCustomView>("customView");
  cls.property<&UIBarButtonItem::width, &UIBarButtonItem::setWidth>("width");
  cls.property<&UIBarButtonItem::isEnabled, &UIBarButtonItem::setEnabled>("enabled", {.getter = "isEnabled"});
  cls.property<&UIBarButtonItem::tag, &UIBarButtonItem::setTag>("tag");
  cls.property<&UIBarButtonItem::target, &UIBarButtonItem::setTarget>("target", {.storage = PropertyStorage::Assign});
  cls.method("style", [](UIBarButtonItem* self) { return int32_t(self->style()); });
  cls.method("setStyle:", [](UIBarButtonItem* self, int32_t style) { self->setStyle(UIBarButtonItemStyle(style)); });
}
