/*
 * Builds and rebuilds a button whose look depends on its style, text, photo, editability and
 * highlight. Nearly all state changes end in updateStyles, which throws away the title view and
 * makes a new one from the stored fields, carrying the old text across. Photos arrive by hand or
 * from RemoteImageCache, and both paths meet in showPhoto. Edits in a text field come back through
 * the notification centre to titleViewDidChange and on to the delegate. The highlight view's
 * hidden flag doubles as the selected state, so it must exist before updateStyles runs.
 */
#include "social/Views/KNButton.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "social/Views/UIColor+KNButton.h"
#include "social/Views/UIImage+KNExtras.h"
#include "social/Views/UIView+KNButton.h"

namespace {
constexpr CGFloat kTitleInset = 12;
constexpr CGFloat kPhotoCornerRadius = 5;
// Partly transparent, so the photo stays visible under the highlight.
constexpr CGFloat kPhotoHighlightAlpha = 0.4f;

Ref<UIColor> darkText() { return UIColor::colorWithWhiteAlpha(32.0f / 255.0f, 1); }

Ref<UILabel> titleLabel(CGRect frame, const Ref<UIFont>& font) {
  auto label = makeRef<UILabel>(frame);
  label->setFont(font);
  label->setTextAlignment(UITextAlignment::center);
  return label;
}
}  // namespace

// Views are added from back to front: shadow, background, highlight, and then the title, which
// updateStyles puts on top. The background comes first in code because the shadow is made from it
// and the highlight copies its frame and resizing mask.
KNButton::KNButton(CGRect frame) : UIControl(frame) {
  backgroundView_ = makeRef<RoundedImageView>(bounds());
  backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // The leading :: picks the free function; inside the class the plain name means the accessor.
  shadowView_ = ::shadowView(*backgroundView_);
  addSubview(shadowView_);
  addSubview(backgroundView_);
  selectedBackground_ = makeRef<RoundedImageView>(libraryImageNamed("knButtonHighlight.png", staticClass()));
  selectedBackground_->setFrame(backgroundView_->frame());
  selectedBackground_->setAutoresizingMask(backgroundView_->autoresizingMask());
  addSubview(selectedBackground_);
  // Must precede updateStyles, which reads this flag to decide whether the button is selected.
  selectedBackground_->setHidden(true);
  updateStyles();
}

// The observer's block captures a bare this, so it must not outlive the button.
KNButton::~KNButton() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// ---- setters that rebuild the styles ----

void KNButton::setStyle(int32_t style) {
  style_ = style;
  updateStyles();
}

void KNButton::setTextStyle(int32_t textStyle) {
  textStyle_ = textStyle;
  updateStyles();
}

// The text lives only in the title view, so this is null while the style shows no title, as with a
// photo.
Ref<NSString> KNButton::text() const {
  if (auto* field = dynamic_cast<UITextField*>(titleView_.get())) return field->text();
  if (auto* label = dynamic_cast<UILabel*>(titleView_.get())) return label->text();
  return nullptr;
}

// Writes into the current title, and the rebuild then reads it back and moves it to the new one.
// With no title view the text is kept nowhere.
void KNButton::setText(const Ref<NSString>& text) {
  if (auto* field = dynamic_cast<UITextField*>(titleView_.get())) field->setText(text);
  if (auto* label = dynamic_cast<UILabel*>(titleView_.get())) label->setText(text);
  updateStyles();
}

void KNButton::setPlaceholder(const Ref<NSString>& placeholder) {
  placeholder_ = placeholder;
  updateStyles();
}

void KNButton::setKeyboardType(UIKeyboardType type) {
  keyboardType_ = type;
  updateStyles();
}

void KNButton::setEditable(bool editable) {
  editable_ = editable;
  updateStyles();
}

// A photo set by hand wins over a download still on its way.
void KNButton::setPhoto(const Ref<UIImage>& photo) {
  RemoteImageCache::sharedCache()->loadImageURLReturnTo(nullptr, id(this));
  showPhoto(photo);
}

void KNButton::showPhoto(const Ref<UIImage>& photo) {
  photo_ = photo;
  setStyle(KNButtonStylePhoto);
}

Ref<UIImage> KNButton::defaultPhoto() const { return libraryImageNamed(defaultPhotoName_, staticClass()); }

// Without a URL this becomes setPhoto(nullptr), which also drops a pending download. Otherwise the
// default photo is stored as photo_ while loading, so photo() returns it and no "Add Photo" prompt
// appears. It is shown before the request is made, so that it cannot overwrite the loaded image.
void KNButton::setPhotoFromURL(const Ref<NSURL>& url) {
  if (!url) return setPhoto(nullptr);
  showPhoto(defaultPhoto());
  RemoteImageCache::sharedCache()->loadImageURLReturnTo(url, id(this));  // drops any earlier URL
}

// Uses showPhoto, not setPhoto, so the cache gets no new request from inside its own callback.
void KNButton::remoteImageLoaded(UIImage* image) { showPhoto(Ref<UIImage>(image)); }

// ---- touches and the first responder ----

void KNButton::showSelected(bool selected) {
  selectedBackground_->setHidden(!selected);
  updateStyles();
}

void KNButton::touchesBeganWithEvent(NSSet* touches, UIEvent* event) {
  showSelected(true);
  UIControl::touchesBeganWithEvent(touches, event);
}

void KNButton::touchesEndedWithEvent(NSSet* touches, UIEvent* event) {
  // Cleared before UIControl handles the touch, so whatever that sets off finds the button no
  // longer selected.
  showSelected(false);
  UIControl::touchesEndedWithEvent(touches, event);
}

void KNButton::touchesCancelledWithEvent(NSSet* touches, UIEvent* event) {
  showSelected(false);
  UIControl::touchesCancelledWithEvent(touches, event);
}

// In the text field style the inner field takes the focus, so the keyboard edits it and not the
// button.
bool KNButton::becomeFirstResponder() {
  if (style_ == KNButtonStyleTextField && titleView_) return titleView_->becomeFirstResponder();
  return UIControl::becomeFirstResponder();
}

bool KNButton::resignFirstResponder() {
  if (style_ == KNButtonStyleTextField && titleView_) return titleView_->resignFirstResponder();
  return UIControl::resignFirstResponder();
}

void KNButton::titleViewDidChange() {
  // Locking the weak reference keeps the delegate alive during the call. One that has gone, or
  // that does not implement KNButtonDelegate, is skipped.
  id listener = delegate();
  if (auto* told = dynamic_cast<KNButtonDelegate*>(listener.get())) told->buttonDidChange(this);
}

// ---- the styles ----

void KNButton::updateStyles() {
  // Read up front, since the text field case below may hide the highlight.
  const bool selected = !selectedBackground_->isHidden();
  const bool photoStyle = style_ == KNButtonStylePhoto;
  backgroundView_->setCornerRadius(photoStyle ? kPhotoCornerRadius : RoundedView::kDefaultCornerRadius);
  selectedBackground_->setCornerRadius(photoStyle ? kPhotoCornerRadius : RoundedView::kDefaultCornerRadius);
  selectedBackground_->setAlpha(photoStyle ? kPhotoHighlightAlpha : 1);

  // The "Add Photo" prompt is no value to carry into the next title.
  Ref<NSString> savedText = showsAddPhoto_ ? nullptr : text();
  showsAddPhoto_ = false;
  if (titleView_) {
    // Ends the observation of the old field, so a view no longer shown cannot report changes.
    NSNotificationCenter::defaultCenter()->removeObserverNameObject(this, std::string(UITextFieldTextDidChangeNotification), titleView_.get());
    titleView_->removeFromSuperview();
    titleView_ = nullptr;
  }
  const CGRect area = bounds();
  // Inset on both sides: a button 120 wide leaves a title 96 wide, starting at 12.
  const CGRect titleFrame{{kTitleInset, area.origin.y}, {area.size.width - 2 * kTitleInset, area.size.height}};
  Ref<UIFont> font = UIFont::boldSystemFontOfSize(textStyle_ != 0 ? 14 : 16);

  switch (style_) {
    case KNButtonStyleTextField: {
      backgroundView_->setImage(nullptr);
      backgroundView_->setFillColor(KNButtonColors::valueButtonBackgroundColor());
      auto field = makeRef<UITextField>(titleFrame);
      field->setFont(font);
      field->setPlaceholder(placeholder_);
      field->setTextColor(darkText());
      field->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
      field->setEnabled(editable_);
      field->setKeyboardType(keyboardType_);
      field->setAutocorrectionType(UITextAutocorrectionTypeNo);
      field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
      field->addTargetActionForControlEvents(id(this), Selector("valueEditorDone"), UIControlEventEditingDidEnd);
      // A field that cannot be edited looks like plain white text: no fill, no shadow, and the
      // highlight is hidden again even if a touch has just shown it.
      if (!editable_) {
        field->setTextColor(UIColor::whiteColor());
        backgroundView_->setFillColor(UIColor::clearColor());
        selectedBackground_->setHidden(true);
      }
      titleView_ = field;
      backgroundView_->setBorderColor(nullptr);
      shadowView_->setHidden(!editable_);
      break;
    }
    case KNButtonStylePhoto:
      backgroundView_->setEditable(editable_);
      // A set photo comes first, then the prompt if the user may add one, then the default photo.
      // That default is only displayed here; photo_ stays null.
      if (photo_) {
        backgroundView_->setImage(photo_);
        backgroundView_->setMaintainAspectRatio(true);
      } else if (editable_) {
        // Overrides the value set above: with only the prompt showing, the background is not
        // marked editable.
        backgroundView_->setEditable(false);
        backgroundView_->setImage(nullptr);
        backgroundView_->setFillColor(darkText());
        auto label = titleLabel(titleFrame, UIFont::boldSystemFontOfSize(12));
        label->setText(NSLocalizedString("Add\nPhoto", ""));
        label->setNumberOfLines(2);
        label->setTextColor(UIColor::whiteColor());
        titleView_ = label;
        showsAddPhoto_ = true;
      } else {
        backgroundView_->setImage(defaultPhoto());
        backgroundView_->setMaintainAspectRatio(true);
      }
      backgroundView_->setBorderColor(nullptr);
      shadowView_->setHidden(false);
      break;
    case KNButtonStyleDefault: {
      backgroundView_->setImage(libraryImageNamed("knButtonDefaultBackground.png", staticClass()));
      backgroundView_->setMaintainAspectRatio(false);
      auto label = titleLabel(titleFrame, font);
      label->setTextColor(UIColor::whiteColor());
      label->setShadowColor(UIColor::colorWithWhiteAlpha(0, 0.5f));
      label->setShadowOffset(CGSize{0, -1});
      titleView_ = label;
      backgroundView_->setBorderColor(KNButtonColors::buttonBorderColor());
      shadowView_->setHidden(true);
      break;
    }
    case KNButtonStylePlain: {
      backgroundView_->setImage(libraryImageNamed("knButtonBackground.png", staticClass()));
      backgroundView_->setMaintainAspectRatio(false);
      auto label = titleLabel(titleFrame, font);
      label->setTextColor(selected ? UIColor::whiteColor() : darkText());
      label->setShadowColor(UIColor::colorWithWhiteAlpha(1, 0.5f));
      label->setShadowOffset(CGSize{0, 1});
      titleView_ = label;
      backgroundView_->setBorderColor(KNButtonColors::buttonBorderColor());
      shadowView_->setHidden(true);
      break;
    }
    // An unknown style leaves the button without a title and the background as it was.
    default:
      break;
  }

  if (!titleView_) return;
  if (auto* field = dynamic_cast<UITextField*>(titleView_.get())) {
    field->setText(savedText);
    // Observed only once the saved text is in, so moving it over tells nobody.
    NSNotificationCenter::defaultCenter()->addObserver(
        id(this), [this](NSNotification*) { titleViewDidChange(); }, std::string(UITextFieldTextDidChangeNotification), titleView_);
  } else if (auto* label = dynamic_cast<UILabel*>(titleView_.get()); label && !showsAddPhoto_) {
    label->setText(savedText);
  }
  titleView_->setBackgroundColor(UIColor::clearColor());
  titleView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Added last, so the title lies above the highlight.
  addSubview(titleView_);
}

BOPBOP_REGISTER(KNButton) {
  // The name must match the Selector string given to the text field in updateStyles.
  cls.method<&KNButton::valueEditorDone>("valueEditorDone");
}
