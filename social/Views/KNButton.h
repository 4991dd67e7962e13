/*
 * Declares the button and the delegate that hears about edits in its text field. The button is
 * itself the receiver of downloaded images: a URL goes to the shared image cache, and the answer
 * returns through remoteImageLoaded. Its views are created once in the constructor, except the
 * title, which is replaced on each rebuild, so callers should fetch titleView() afresh after using
 * a setter that rebuilds.
 */
#pragma once
// The value button of the profile screens: a rounded background (image or fill), a highlight
// shown while touched, a soft shadow and a title that is a text field (style 0), nothing or an
// "Add Photo" label (style 1, photo), or a label on a button image (styles 2 and 3). Every
// setter of what the styles show rebuilds them.

#include <cstdint>
#include <string>

#include "net/Networking/Images/RemoteImageCache.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITextInputTraits.h"
#include "social/Views/RoundedImageView.h"

class KNButton;

class KNButtonDelegate {
 public:
  virtual ~KNButtonDelegate() = default;
  // Called when the current title field posts its text-changed notification. Text moved over by a
  // rebuild is not reported.
  virtual void buttonDidChange(KNButton* button) = 0;
};

enum KNButtonStyle : int32_t { KNButtonStyleTextField = 0, KNButtonStylePhoto = 1, KNButtonStyleDefault = 2, KNButtonStylePlain = 3 };

class KNButton : public UIControl, public RemoteImageCacheDelegate {
  BOPBOP_CLASS(KNButton, UIControl)

  KNButton() : KNButton(CGRect{}) {}
  explicit KNButton(CGRect frame);
  ~KNButton() override;

  int32_t style() const noexcept { return style_; }
  void setStyle(int32_t style);
  int32_t textStyle() const noexcept { return textStyle_; }
  void setTextStyle(int32_t textStyle);
  Ref<NSString> text() const;
  void setText(const Ref<NSString>& text);
  const Ref<NSString>& placeholder() const noexcept { return placeholder_; }
  void setPlaceholder(const Ref<NSString>& placeholder);
  UIKeyboardType keyboardType() const noexcept { return keyboardType_; }
  void setKeyboardType(UIKeyboardType type);
  bool editable() const noexcept { return editable_; }
  void setEditable(bool editable);
  const Ref<UIImage>& photo() const noexcept { return photo_; }
  void setPhoto(const Ref<UIImage>& photo);
  void setPhotoFromURL(const Ref<NSURL>& url);
  const std::string& defaultPhotoName() const noexcept { return defaultPhotoName_; }
  // Does not rebuild. The name is looked up when the default photo is next needed, so set it
  // before setPhotoFromURL.
  void setDefaultPhotoName(std::string name) { defaultPhotoName_ = std::move(name); }
  const id& object() const noexcept { return object_; }
  void setObject(id object) { object_ = std::move(object); }
  id delegate() const { return delegate_.lock(); }  // not retained
  // Held weakly as an NSObject and cast to KNButtonDelegate when a change is reported, so the
  // delegate must be both, and its owner must keep it alive.
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  const Ref<RoundedImageView>& backgroundView() const noexcept { return backgroundView_; }
  const Ref<RoundedImageView>& selectedBackground() const noexcept { return selectedBackground_; }
  const Ref<RoundedView>& shadowView() const noexcept { return shadowView_; }
  const Ref<UIView>& titleView() const noexcept { return titleView_; }

  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
  void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override;

  void remoteImageLoaded(UIImage* image) override;
  void valueEditorDone() {}
  void updateStyles();

 private:
  void titleViewDidChange();
  Ref<UIImage> defaultPhoto() const;
  void showPhoto(const Ref<UIImage>& photo);
  void showSelected(bool selected);

  Ref<RoundedImageView> backgroundView_;
  Ref<RoundedImageView> selectedBackground_;
  Ref<RoundedView> shadowView_;
  // Null when the style shows no title. It also holds the only copy of the text.
  Ref<UIView> titleView_;
  id object_;
  Weak<NSObject> delegate_;
  Ref<NSString> placeholder_;
  int32_t style_ = KNButtonStylePlain;
  int32_t textStyle_ = 0;
  // Holds the default photo while a download is under way.
  Ref<UIImage> photo_;
  bool editable_ = false;
  // True while the title is the "Add Photo" prompt, so that a rebuild does not take the prompt for
  // the user's text.
  bool showsAddPhoto_ = false;
  UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
  std::string defaultPhotoName_ = "knAvatarPlaceholder.png";
};
