/*
 * Turns a stack of navigation items into the left, right and title views of the bar. setItems and
 * changes to the items shown lead to rebuild, which discards the old views, makes new ones from
 * the top two items and asks for layout. layoutSubviews then sizes the side views first and gives
 * the title what remains. Change handlers tie the items to the bar, so they are removed whenever
 * items are replaced or the bar goes away.
 */
#include "platform/ui/UINavigationBar.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kEdgeMargin = 5;
constexpr CGFloat kTitleFontSize = 20;

}  // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
  setOpaque(false);
  // The background is drawn for the bar's size, so a resize must draw it again rather than stretch
  // the old picture.
  setContentMode(UIViewContentModeRedraw);
}

UINavigationBar::~UINavigationBar() {
  for (const Ref<UINavigationItem>& item : items_) item->setChangeHandler(nullptr);
  forgetButtons();
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
  barStyle_ = style;
  setNeedsDisplay();
}

void UINavigationBar::setItems(std::vector<Ref<UINavigationItem>> items) {
  // Old handlers go before the new top is watched. An item can be in both lists, and clearing
  // afterwards would remove the handler just set.
  for (const Ref<UINavigationItem>& item : items_) item->setChangeHandler(nullptr);
  items_ = std::move(items);
  if (const Ref<UINavigationItem> top = topItem()) watch(top);
  rebuild();
}

void UINavigationBar::watch(const Ref<UINavigationItem>& item) {
  // The bar owns the item and the item owns the handler, so a strong reference here would keep all
  // of them alive in a cycle.
  const Weak<UINavigationBar> weak(this);
  item->setChangeHandler([weak] {
    if (const Ref<UINavigationBar> bar = weak.lock()) bar->rebuild();
  });
}

Ref<UIView> UINavigationBar::viewForItem(const Ref<UIBarButtonItem>& item) {
  if (!item) return nullptr;
  // A custom view is shown as it is, and its item gets no handler from the bar.
  if (item->customView()) return item->customView();
  const Weak<UINavigationBar> weak(this);
  // The handler is filed under this bar, so forgetButtons can remove it by the same key.
  // buttonItems_ records where that has to be done.
  item->setChangeHandler(this, [weak] {
    if (const Ref<UINavigationBar> bar = weak.lock()) bar->rebuild();
  });
  buttonItems_.push_back(item);
  return makeRef<UIBarButtonView>(item);
}

void UINavigationBar::forgetButtons() {
  for (const Ref<UIBarButtonItem>& item : buttonItems_) item->removeChangeHandler(this);
  buttonItems_.clear();
}

void UINavigationBar::rebuild() {
  // viewForItem registers the handlers anew, so the old ones go first; otherwise buttonItems_
  // would grow with each rebuild and keep items no longer shown.
  forgetButtons();
  for (Ref<UIView>* shown : {&left_, &right_, &title_}) {
    if (*shown) (*shown)->removeFromSuperview();
    *shown = nullptr;
  }
  const Ref<UINavigationItem> top = topItem();
  if (!top) return;
  left_ = viewForItem(top->leftBarButtonItem());
  const Ref<UINavigationItem> below = backItem();
  // A left item takes the place of the back button, which also needs an item below and a top item
  // that does not hide it.
  if (!left_ && below && !top->hidesBackButton()) {
    // An item below titled "Songs" gives "Songs", unless it has a back item titled "List", which
    // gives "List".
    Ref<NSString> title = below->backBarButtonItem() ? below->backBarButtonItem()->title() : nullptr;
    if (!title) title = below->title();
    if (!title) title = "Back"_ns;
    const Weak<UINavigationBar> weak(this);
    left_ = makeRef<UIBarButtonView>(title, [weak] {
      const Ref<UINavigationBar> bar = weak.lock();
      if (bar && bar->back_) bar->back_();
    });
  }
  right_ = viewForItem(top->rightBarButtonItem());
  if (top->titleView()) {
    title_ = top->titleView();
  } else {
    auto label = makeRef<UILabel>(CGRect{});
    label->setText(top->title());
    label->setFont(UIFont::boldSystemFontOfSize(kTitleFontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(UITextAlignment::center);
    title_ = label;
  }
  // The title is added first, so the side views lie above it where they overlap.
  for (const Ref<UIView>& view : {title_, left_, right_}) {
    if (view) addSubview(view);
  }
  setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
  const CGRect area = bounds();
  CGFloat leftEnd = kEdgeMargin, rightStart = area.width() - kEdgeMargin;
  if (left_) {
    const CGSize size = left_->sizeThatFits(area.size);
    left_->setFrame(CGRectMake(kEdgeMargin, (area.height() - size.height) / 2, size.width, size.height));
    leftEnd = left_->frame().maxX() + kEdgeMargin;
  }
  if (right_) {
    const CGSize size = right_->sizeThatFits(area.size);
    right_->setFrame(CGRectMake(area.width() - kEdgeMargin - size.width, (area.height() - size.height) / 2, size.width,
                                size.height));
    rightStart = right_->frame().minX() - kEdgeMargin;
  }
  if (title_) {
    // Centred on the bar as far as the side items allow.
    const CGFloat side = std::max(leftEnd, area.width() - rightStart);
    // The wider side is kept free on both sides so the title stays centred. In a bar 320 wide with
    // a left view of 60 and nothing on the right, side is 5 + 60 + 5 = 70 and the title runs from
    // 70 to 250. When the sides leave no room, the width stops at zero instead of turning
    // negative.
    title_->setFrame(CGRectMake(side, 0, std::max(CGFloat(0), area.width() - 2 * side), area.height()));
  }
}

void UINavigationBar::drawRect(CGRect rect) { drawBarBackground(*UIGraphicsGetCurrentContext(), rect, barStyle_); }

BOPBOP_REGISTER(UINavigationBar) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UINavigationBar>(frame); });
  cls.method("barStyle", [](UINavigationBar* self) { return int32_t(self->barStyle()); });
  cls.method("setBarStyle:", [](UINavigationBar* self, int32_t style) { self->setBarStyle(UIBarStyle(style)); });
  cls.property<&UINavigationBar::topItem>("topItem");
  cls.property<&UINavigationBar::backItem>("backItem");
}
