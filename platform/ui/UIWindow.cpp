/*
 * Tracks the windows of the process in one list of weak references, together with the key window.
 * The constructor enters a window, setHidden stamps its place in the stack, and visibleWindows
 * turns the live, shown entries into a back-to-front list. Showing, hiding or relevelling a
 * visible window asks for a display pass.
 */
#include "platform/ui/UIWindow.h"

#include <algorithm>

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDisplayPass.h"

namespace {

struct WindowList {
  std::vector<Weak<UIWindow>> windows;
  Weak<UIWindow> key;
  // Starts at 1, since a window's order_ is 0 until it is first shown.
  uint64_t nextOrder = 1;
};

WindowList& windowList() {
  static WindowList list;  // main thread only
  return list;
}

}  // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
  layer()->setHidden(true);
  auto& windows = windowList().windows;
  // Dead entries are swept only when a window is made, so every reader must lock an entry and
  // check it.
  std::erase_if(windows, [](const Weak<UIWindow>& window) { return window.expired(); });
  windows.emplace_back(this);
}

void UIWindow::setHidden(bool hidden) {
  // Showing a window already shown changes nothing, so it doesn't come to the front.
  if (hidden == isHidden()) return;
  if (!hidden) order_ = windowList().nextOrder++;
  UIView::setHidden(hidden);
  // No other window takes over as key.
  if (hidden && windowList().key.lock().get() == this) windowList().key = nullptr;
  UIDisplayPass::shared().setNeedsPass();
}

void UIWindow::setWindowLevel(UIWindowLevel level) {
  windowLevel_ = level;
  if (isVisible()) UIDisplayPass::shared().setNeedsPass();
}

void UIWindow::makeKeyWindow() { windowList().key = Weak<UIWindow>(this); }

void UIWindow::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return windowList().key.lock().get() == this; }

Ref<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

Ref<UIWindow> UIWindow::keyWindow() { return windowList().key.lock(); }

std::vector<Ref<UIWindow>> UIWindow::visibleWindows() {
  std::vector<Ref<UIWindow>> shown;
  for (const Weak<UIWindow>& entry : windowList().windows) {
    if (Ref<UIWindow> window = entry.lock(); window && window->isVisible()) shown.push_back(window);
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Ref<UIWindow>& a, const Ref<UIWindow>& b) {
    // Level decides first: orders 1 and 3 at level 0 come before order 2 at level 1000.
    return a->windowLevel_ != b->windowLevel_ ? a->windowLevel_ < b->windowLevel_ : a->order_ < b->order_;
  });
  return shown;
}

BOPBOP_REGISTER(UIWindow) {
  cls.method<&UIWindow::makeKeyAndVisible>("makeKeyAndVisible");
  cls.method<&UIWindow::makeKeyWindow>("makeKeyWindow");
  cls.method<&UIWindow::isKeyWindow>("isKeyWindow");
  cls.property<&UIWindow::windowLevel, &UIWindow::setWindowLevel>("windowLevel");
}
