#pragma once
// A push button: per-state title, title colour and shadow, image and background image (a state
// without its own uses the normal one), laid out inside the content insets with the image left
// of the title. Custom buttons draw only what they are given; rounded-rect buttons draw a white
// rounded box (blue while highlighted); the detail disclosure button is a blue round arrow.

#include <map>

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

enum UIButtonType : int32_t {
  UIButtonTypeCustom = 0,
  UIButtonTypeRoundedRect = 1,
  UIButtonTypeDetailDisclosure = 2,
};

class UIButton : public UIControl {
  BOPBOP_CLASS(UIButton, UIControl)

  UIButton() : UIButton(CGRect{}) {}
  explicit UIButton(CGRect frame);
  static Ref<UIButton> buttonWithType(UIButtonType type);

  UIButtonType buttonType() const noexcept { return type_; }

  // ---- per-state content ----
  void setTitleForState(const Ref<NSString>& title, uint32_t state);
  void setTitleColorForState(const Ref<UIColor>& color, uint32_t state);
  void setTitleShadowColorForState(const Ref<UIColor>& color, uint32_t state);
  void setImageForState(const Ref<UIImage>& image, uint32_t state);
  void setBackgroundImageForState(const Ref<UIImage>& image, uint32_t state);
  Ref<NSString> titleForState(uint32_t state) const;
  Ref<UIColor> titleColorForState(uint32_t state) const;
  Ref<UIColor> titleShadowColorForState(uint32_t state) const;
  Ref<UIImage> imageForState(uint32_t state) const;
  Ref<UIImage> backgroundImageForState(uint32_t state) const;
  Ref<NSString> currentTitle() const { return titleForState(state()); }
  Ref<UIImage> currentImage() const { return imageForState(state()); }
  Ref<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

  // ---- layout ----
  UIEdgeInsets contentEdgeInsets() const noexcept { return contentEdgeInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets titleEdgeInsets() const noexcept { return titleEdgeInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets imageEdgeInsets() const noexcept { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets);
  // The label and image view the button lays out; set their fonts and the like directly.
  const Ref<UILabel>& titleLabel() const noexcept { return titleLabel_; }
  const Ref<UIImageView>& imageView() const noexcept { return imageView_; }
  void setFont(const Ref<UIFont>& font) { titleLabel_->setFont(font); setNeedsLayout(); }
  Ref<UIFont> font() const { return titleLabel_->font(); }

  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  static Ref<T> forState(const std::map<uint32_t, Ref<T>>& table, uint32_t state);
  template <class T>
  void setForState(std::map<uint32_t, Ref<T>>& table, const Ref<T>& value, uint32_t state);
  void showState();
  CGSize contentSize() const;

  UIButtonType type_ = UIButtonTypeCustom;
  std::map<uint32_t, Ref<NSString>> titles_;
  std::map<uint32_t, Ref<UIColor>> titleColors_;
  std::map<uint32_t, Ref<UIColor>> titleShadowColors_;
  std::map<uint32_t, Ref<UIImage>> images_;
  std::map<uint32_t, Ref<UIImage>> backgroundImages_;
  UIEdgeInsets contentEdgeInsets_;
  UIEdgeInsets titleEdgeInsets_;
  UIEdgeInsets imageEdgeInsets_;
  Ref<UILabel> titleLabel_;
  Ref<UIImageView> imageView_;
};
