#pragma once
// A modal alert: title, message and buttons (the cancel button first when there is one, then the
// others in order), shown over the dimmed screen and pressed by touch. The delegate hears
// alertView:clickedButtonAtIndex: at the press and alertView:didDismissWithButtonIndex: once the
// alert has faded out. Shown alerts are listed, front-most last, until a press or a dismissal.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIModalPanel.h"

class UIAlertView;

// What an alert's delegate is told; the delegate object implements it.
class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(UIAlertView*, NSInteger) {}
  virtual void alertViewDidDismissWithButtonIndex(UIAlertView*, NSInteger) {}
};

class UIAlertView : public UIModalPanel {
  BOPBOP_CLASS(UIAlertView, UIModalPanel)

  static constexpr CGFloat kDim = 0.4f;

  UIAlertView(std::string title, std::string message, const id& delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

  const std::string& title() const noexcept { return title_; }
  const std::string& message() const noexcept { return message_; }
  // Weak: an object that implements UIAlertViewDelegate, or anything else (then told nothing).
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  // -1 without a cancel button.
  NSInteger cancelButtonIndex() const noexcept { return cancelButtonIndex_; }
  NSInteger firstOtherButtonIndex() const noexcept;

  void show();

  // Shown alerts, front-most last.
  static std::vector<Ref<UIAlertView>> visibleAlerts();

  void drawRect(CGRect rect) override;

 protected:
  void layoutPanel(CGRect screen) override;
  void openFrom() override;
  void openTo() override;
  void tellClicked(NSInteger buttonIndex) override;
  void tellDismissed(NSInteger buttonIndex) override;

 private:
  UIAlertViewDelegate* alertDelegate() const;

  std::string title_;
  std::string message_;
  Weak<NSObject> delegate_;
  NSInteger cancelButtonIndex_ = -1;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> messageLabel_;
};
