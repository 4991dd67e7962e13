/*
 * Shows bar button items as subviews and lays them out in a row. Setting the items registers a
 * change handler on each and rebuilds the views; a later change to an item rebuilds them again
 * through that handler. items_ and views_ run in parallel, one view slot per item, and layout
 * relies on this by using the same index for both.
 */
#include "platform/ui/UIToolbar.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) {
  setOpaque(false);
  // Makes a change of size redraw the background instead of stretching the old picture.
  setContentMode(UIViewContentModeRedraw);
}

UIToolbar::~UIToolbar() {
  // Items are shared and may outlive the bar, so the handlers registered under its address have to
  // go.
  for (const Ref<UIBarButtonItem>& item : items_) item->removeChangeHandler(this);
}

void UIToolbar::setBarStyle(UIBarStyle style) {
  barStyle_ = style;
  setNeedsDisplay();
}

void UIToolbar::setItemsAnimated(std::vector<Ref<UIBarButtonItem>> items, bool) {
  // Must come before the new handlers are set: an item in both the old and the new list would
  // otherwise lose its fresh handler.
  for (const Ref<UIBarButtonItem>& item : items_) item->removeChangeHandler(this);
  items_ = std::move(items);
  // A strong reference would form a cycle, since the bar holds the item and the item holds the
  // handler.
  const Weak<UIToolbar> weak(this);
  for (const Ref<UIBarButtonItem>& item : items_) {
    item->setChangeHandler(this, [weak] {
      if (const Ref<UIToolbar> bar = weak.lock()) bar->rebuild();
    });
  }
  rebuild();
}

void UIToolbar::rebuild() {
  for (const Ref<UIView>& view : views_) {
    if (view) view->removeFromSuperview();
  }
  views_.clear();
  for (const Ref<UIBarButtonItem>& item : items_) {
    Ref<UIView> view;
    // A custom view wins over the item's kind, so it is checked before spaces are.
    if (item->customView()) {
      view = item->customView();
    } else if (!item->isSpace()) {
      view = makeRef<UIBarButtonView>(item);
    }
    if (view) addSubview(view);
    // Spaces push a null entry, which keeps the indexes in step with items_.
    views_.push_back(view);
  }
  setNeedsLayout();
}

// The first pass measures the fixed widths, the second places the views. In a bar 320 wide with a
// flexible space between two buttons of 50, used is 12 + 100 + 16 = 128 and the space gets 192.
// The buttons then start at 6 and 264, and the last ends at 314, one margin short of the edge.
void UIToolbar::layoutSubviews() {
  const CGRect area = bounds();
  std::vector<CGFloat> widths;
  CGFloat used = 2 * kEdgeMargin;
  size_t flexible = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Ref<UIBarButtonItem>& item = items_[i];
    CGFloat width = 0;
    if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
      ++flexible;
    } else if (item->systemItem() == UIBarButtonSystemItemFixedSpace) {
      width = item->width();
    } else if (views_[i]) {
      // A custom view keeps the width it was given; a button is asked for the width it needs.
      width = item->customView() ? views_[i]->frame().width() : views_[i]->sizeThatFits(area.size).width;
    }
    widths.push_back(width);
    used += width;
    if (i > 0) used += kItemSpacing;
  }
  // Never negative: when the items are too wide, flexible spaces shrink to nothing and the row
  // runs past the right edge.
  const CGFloat share = flexible ? std::max(CGFloat(0), area.width() - used) / CGFloat(flexible) : 0;
  CGFloat x = kEdgeMargin;
  for (size_t i = 0; i < items_.size(); ++i) {
    const CGFloat width = items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace ? share : widths[i];
    if (const Ref<UIView>& view = views_[i]) {
      const CGFloat height = items_[i]->customView() ? view->frame().height() : UIBarButtonView::kHeight;
      view->setFrame(CGRectMake(x, (area.height() - height) / 2, width, height));
    }
    x += width + kItemSpacing;
  }
}

void UIToolbar::drawRect(CGRect rect) { drawBarBackground(*UIGraphicsGetCurrentContext(), rect, barStyle_); }

BOPBOP_REGISTER(UIToolbar) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIToolbar>(frame); });
  cls.method("barStyle", [](UIToolbar* self) { return int32_t(self->barStyle()); });
  cls.method("setBarStyle:", [](UIToolbar* self, int32_t style) { self->setBarStyle(UIBarStyle(style)); });
}
