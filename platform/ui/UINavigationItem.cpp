/*
 * Holds what one screen shows in a navigation bar and reports changes to whoever set the change
 * handler. A setter stores its value first and then calls the handler, so a bar that rebuilds from
 * inside the call reads the new state. Equal values are not filtered out: setting the same title
 * twice reports twice.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/runtime/ClassBuilder.h"

void UINavigationItem::setTitle(const Ref<NSString>& title) {
  title_ = title;
  changed();
}

void UINavigationItem::setTitleView(const Ref<UIView>& view) {
  titleView_ = view;
  changed();
}

// The animated flag has no effect here; the setter without it, in the header, also comes through
// this method.
void UINavigationItem::setLeftBarButtonItemAnimated(const Ref<UIBarButtonItem>& item, bool) {
  left_ = item;
  changed();
}

void UINavigationItem::setRightBarButtonItemAnimated(const Ref<UIBarButtonItem>& item, bool) {
  right_ = item;
  changed();
}

void UINavigationItem::setBackBarButtonItem(const Ref<UIBarButtonItem>& item) {
  back_ = item;
  changed();
}

void UINavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  changed();
}

// Registration makes the properties reachable by key and the animated setters by selector.
BOPBOP_REGISTER(UINavigationItem) {
  cls.property<&UINavigationItem::title, &UINavigationItem::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&UINavigationItem::titleView, &UINavigationItem::setTitleView>("titleView");
  cls.property<&UINavigationItem::leftBarButtonItem, &UINavigationItem::setLeftBarButtonItem>("leftBarButtonItem");
  cls.property<&UINavigationItem::rightBarButtonItem, &UINavigationItem::setRightBarButtonItem>("rightBarButtonItem");
  cls.property<&UINavigationItem::backBarButtonItem, &UINavigationItem::setBackBarButtonItem>("backBarButtonItem");
  cls.property<&UINavigationItem::hidesBackButton, &UINavigationItem::setHidesBackButton>("hidesBackButton");
  cls.method<&UINavigationItem::setLeftBarButtonItemAnimated>("setLeftBarButtonItem:animated:");
  cls.method<&UINavigationItem::setRightBarButtonItemAnimated>("setRightBarButtonItem:animated:");
}
