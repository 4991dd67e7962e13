#pragma once
// A choice of actions that slides up from the bottom of the screen over a dimmed view: an
// optional title, then the destructive button, the others, and the cancel button last. The
// delegate hears actionSheet:clickedButtonAtIndex: at the press and
// actionSheet:didDismissWithButtonIndex: once the sheet has slid away.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIModalPanel.h"

class UIActionSheet;

enum UIActionSheetStyle : int32_t {
  UIActionSheetStyleAutomatic = -1,
  UIActionSheetStyleDefault = 0,
  UIActionSheetStyleBlackTranslucent = 1,
  UIActionSheetStyleBlackOpaque = 2,
};

class UIActionSheetDelegate {
 public:
  virtual ~UIActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(UIActionSheet*, NSInteger) {}
  virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet*, NSInteger) {}
};

class UIActionSheet : public UIModalPanel {
  BOPBOP_CLASS(UIActionSheet, UIModalPanel)

  static constexpr CGFloat kDim = 0.3f;

  UIActionSheet(std::optional<std::string> title, const id& delegate, std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles);

  const std::optional<std::string>& title() const noexcept { return title_; }
  id delegate() const { return delegate_.lock(); }  // weak
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  UIActionSheetStyle actionSheetStyle() const noexcept { return style_; }
  void setActionSheetStyle(UIActionSheetStyle style) noexcept { style_ = style; }
  // -1 without one.
  NSInteger cancelButtonIndex() const noexcept;
  NSInteger destructiveButtonIndex() const noexcept { return hasDestructive_ ? 0 : -1; }
  NSInteger firstOtherButtonIndex() const noexcept;

  // The sheet covers the screen of the view's window.
  void showInView(UIView* view);

  // Shown sheets, front-most last.
  static std::vector<Ref<UIActionSheet>> visibleActionSheets();

  void drawRect(CGRect rect) override;

 protected:
  void layoutPanel(CGRect screen) override;
  void openFrom() override;
  void openTo() override;
  void closeTo() override;
  void tellClicked(NSInteger buttonIndex) override;
  void tellDismissed(NSInteger buttonIndex) override;

 private:
  UIActionSheetDelegate* sheetDelegate() const;

  std::optional<std::string> title_;
  Weak<NSObject> delegate_;
  UIActionSheetStyle style_ = UIActionSheetStyleAutomatic;
  bool hasCancel_ = false;
  bool hasDestructive_ = false;
  Ref<UILabel> titleLabel_;
  CGFloat shownY_ = 0;
};
