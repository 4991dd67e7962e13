#pragma once
// The wait box: a dark rounded square with a spinner and a line of text, shown on the key window
// while a screen waits for the server.

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"

class KNProgressHUD : public UIView {
  BOPBOP_CLASS(KNProgressHUD, UIView)

  static constexpr CGFloat kWidth = 150;
  static constexpr CGFloat kHeight = 135;

  KNProgressHUD() : KNProgressHUD(CGRect{}) {}
  explicit KNProgressHUD(CGRect frame);
  // Centred on the main screen.
  static Ref<KNProgressHUD> hudWithText(const Ref<NSString>& text);

  Ref<NSString> text() const { return label_->text(); }
  void setText(const Ref<NSString>& text) { label_->setText(text); }
  // YES: on the key window with the spinner turning; NO: stopped and removed.
  void show(bool shown);

  const Ref<UIActivityIndicatorView>& progressIndicator() const noexcept { return progressIndicator_; }
  const Ref<UILabel>& label() const noexcept { return label_; }
  void drawRect(CGRect rect) override;

 private:
  Ref<UIActivityIndicatorView> progressIndicator_;
  Ref<UILabel> label_;
};
