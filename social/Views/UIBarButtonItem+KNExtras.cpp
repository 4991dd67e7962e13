/*
 * Builds toolbar spacers as system items with no target or action, and registers class methods
 * that forward to the same functions.
 */
#include "social/Views/UIBarButtonItem+KNExtras.h"

#include "platform/runtime/ClassBuilder.h"

Ref<UIBarButtonItem> flexibleSpace() { return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, Selector()); }

Ref<UIBarButtonItem> fixedSpaceWithWidth(CGFloat width) {
  Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, Selector());
  item->setWidth(width);
  return item;
}

namespace {
// The initialiser does the registering during static initialisation; the bool only gives it
// something to run for.
const bool registered = [] {
  ClassBuilder<UIBarButtonItem>::category().classMethod("flexibleSpace", [] { return flexibleSpace(); });
  ClassBuilder<UIBarButtonItem>::category().classMethod("fixedSpaceWithWidth:", [](CGFloat width) { return fixedSpaceWithWidth(width); });
  return true;
}();
}  // namespace
