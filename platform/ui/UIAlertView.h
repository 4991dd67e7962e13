#pragma once
// A modal alert: title, message and buttons (the cancel button first when there is one, then the
// others in order). Shown alerts are listed, front-most last, until they are dismissed; the
// drawing layer and tests find them there and press their buttons.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/ui/UIView.h"

class UIAlertView;

// What an alert's delegate is told; the delegate object implements it.
class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) = 0;
};

class UIAlertView : public UIView {
  BOPBOP_CLASS(UIAlertView, UIView)

  UIAlertView(std::string title, std::string message, const id& delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

  const std::string& title() const noexcept { return title_; }
  const std::string& message() const noexcept { return message_; }
  // Weak: an object that implements UIAlertViewDelegate, or anything else (then told nothing).
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  NSInteger numberOfButtons() const noexcept { return static_cast<NSInteger>(buttonTitles_.size()); }
  // Empty past the end.
  std::string buttonTitleAtIndex(NSInteger buttonIndex) const;
  // -1 without a cancel button.
  NSInteger cancelButtonIndex() const noexcept { return cancelButtonIndex_; }
  NSInteger addButtonWithTitle(std::string title);

  void show();
  bool isVisible() const;
  // The user's press: the delegate is told the index, then the alert goes. Ignored for an index
  // that names no button or an alert that is not shown.
  void pressButtonAtIndex(NSInteger buttonIndex);
  // Takes the alert away without telling the delegate of a press.
  void dismissWithClickedButtonIndexAnimated(NSInteger buttonIndex, bool animated);

  // Shown alerts, front-most last.
  static std::vector<Ref<UIAlertView>> visibleAlerts();

 private:
  std::string title_;
  std::string message_;
  Weak<NSObject> delegate_;
  std::vector<std::string> buttonTitles_;
  NSInteger cancelButtonIndex_ = -1;
};
