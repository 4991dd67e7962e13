#pragma once
// What alerts, action sheets and the volume panel share: a panel of buttons shown in a window of
// its own over a dimmed screen, in front of everything. While it is shown it is listed, front-most
// last, and kept alive; only the front panel takes touches, since its window covers the screen.
//
// A press (a touch on one of its buttons, or pressButtonAtIndex) is told to the subclass once,
// the panel leaves the list at once, and it is told that the panel went when the closing
// animation ends. A panel that is closing ignores its buttons.

#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"

class UIModalPanel : public UIView {
  BOPBOP_CLASS(UIModalPanel, UIView)

  static constexpr NSTimeInterval kCloseDuration = 0.25;
  static constexpr NSTimeInterval kOpenDuration = 0.2;

  enum class ButtonStyle { plain, cancel, destructive };

  NSInteger numberOfButtons() const noexcept { return static_cast<NSInteger>(buttons_.size()); }
  // Empty past the end.
  std::string buttonTitleAtIndex(NSInteger buttonIndex) const;
  NSInteger addButtonWithTitle(std::string title);

  bool isVisible() const;
  // The user's press; ignored for an index that names no button or a panel not shown.
  void pressButtonAtIndex(NSInteger buttonIndex);
  // Takes the panel away without a press; only the "went" call follows.
  void dismissWithClickedButtonIndexAnimated(NSInteger buttonIndex, bool animated);

  // Shown panels, front-most last.
  static std::vector<Ref<UIModalPanel>> shownPanels();
  // Takes every panel away at once, telling nobody (between tests).
  static void removeAllPanels();

  // A button's action.
  void buttonPressed(UIButton* button);

 protected:
  UIModalPanel();
  ~UIModalPanel() override;

  struct Button {
    std::string title;
    ButtonStyle style;
  };
  const std::vector<Button>& buttons() const noexcept { return buttons_; }
  void insertButton(size_t index, std::string title, ButtonStyle style);
  void setButtonStyle(NSInteger buttonIndex, ButtonStyle style);
  // Puts the panel in its window, builds its button views and opens it.
  void present(CGFloat dim);
  UIWindow* panelWindow() const noexcept { return window_.get(); }
  // The panel's button views, in index order (made by present).
  const std::vector<Ref<UIButton>>& buttonViews() const noexcept { return buttonViews_; }

  // ---- for the subclass ----
  // Lays out the panel and its buttons in the screen's bounds.
  virtual void layoutPanel(CGRect screen) = 0;
  // Sets the model values it opens from, then to (inside an animation block).
  virtual void openFrom() {}
  virtual void openTo() {}
  // The closing animation's end values (inside an animation block).
  virtual void closeTo() { window_->setAlpha(0); }
  // Draws a panel's box: a rounded, bordered fill.
  static void drawPanelBox(CGRect rect, const ::CGColor& fill);
  virtual void tellClicked(NSInteger) {}
  virtual void tellDismissed(NSInteger) {}

 private:
  void close(NSInteger buttonIndex, bool animated);
  void finishClosing(NSInteger buttonIndex);

  std::vector<Button> buttons_;
  std::vector<Ref<UIButton>> buttonViews_;
  Ref<UIWindow> window_;
  bool closing_ = false;
};
