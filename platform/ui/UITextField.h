#pragma once
// A one-line text entry. A touch up inside makes it first responder (when its delegate agrees);
// from then on typed text, the editing keys, pastes and an input method's composition edit it,
// until it resigns (another field taking the focus, or Return with "ended on exit" actions).
//
// Each change the user makes is offered to the delegate first, then sent as "editing changed"
// and posted as UITextFieldTextDidChangeNotification; setText: does neither.

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/TextEditingBuffer.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UITextInputTraits.h"

class UITextField;

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum UITextBorderStyle : int32_t {
  UITextBorderStyleNone = 0,
  UITextBorderStyleLine = 1,
  UITextBorderStyleBezel = 2,
  UITextBorderStyleRoundedRect = 3,
};

// What a field's delegate may answer; every method is optional.
class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
  virtual void textFieldDidBeginEditing(UITextField*) {}
  virtual bool textFieldShouldEndEditing(UITextField*) { return true; }
  virtual void textFieldDidEndEditing(UITextField*) {}
  virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField*, NSRange, const Ref<NSString>&) {
    return true;
  }
  virtual bool textFieldShouldReturn(UITextField*) { return true; }
};

class UITextField : public UIControl {
  BOPBOP_CLASS(UITextField, UIControl)

  UITextField() : UITextField(CGRect{}) {}
  explicit UITextField(CGRect frame);

  Ref<NSString> text() const;
  void setText(const Ref<NSString>& text);
  Ref<NSString> placeholder() const { return placeholder_; }
  void setPlaceholder(const Ref<NSString>& placeholder);
  Ref<UIFont> font() const { return font_; }
  void setFont(const Ref<UIFont>& font);
  Ref<UIColor> textColor() const { return textColor_; }
  void setTextColor(const Ref<UIColor>& color);
  UITextAlignment textAlignment() const noexcept { return textAlignment_; }
  void setTextAlignment(UITextAlignment alignment);
  UITextBorderStyle borderStyle() const noexcept { return borderStyle_; }
  void setBorderStyle(UITextBorderStyle style);
  // Weak: an object that implements UITextFieldDelegate, or anything else (then asked nothing).
  id delegate() const { return delegate_.lock(); }
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  // ---- input traits ----
  UITextInputTraits& traits() noexcept { return traits_; }
  const UITextInputTraits& traits() const noexcept { return traits_; }
  bool isSecureTextEntry() const noexcept { return traits_.secureTextEntry; }
  void setSecureTextEntry(bool secure);
  UIKeyboardType keyboardType() const noexcept { return traits_.keyboardType; }
  void setKeyboardType(UIKeyboardType type) noexcept { traits_.keyboardType = type; }
  UIReturnKeyType returnKeyType() const noexcept { return traits_.returnKeyType; }
  void setReturnKeyType(UIReturnKeyType type) noexcept { traits_.returnKeyType = type; }
  UITextAutocorrectionType autocorrectionType() const noexcept { return traits_.autocorrectionType; }
  void setAutocorrectionType(UITextAutocorrectionType type) noexcept { traits_.autocorrectionType = type; }
  UITextAutocapitalizationType autocapitalizationType() const noexcept { return traits_.autocapitalizationType; }
  void setAutocapitalizationType(UITextAutocapitalizationType type) noexcept { traits_.autocapitalizationType = type; }

  // ---- editing ----
  bool isEditing() const noexcept { return editing_; }
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool acceptsTextInput() const override { return true; }
  void insertText(const Ref<NSString>& text) override;
  void deleteBackward() override;
  void pressKey(UIKey key) override;
  void paste(const Ref<NSString>& text) override;
  void setMarkedText(const Ref<NSString>& text) override;

  void endTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event) override;
  void drawRect(CGRect rect) override;

 private:
  UITextFieldDelegate* fieldDelegate() const;
  void edit(const TextEdit& edit);
  void returnPressed();
  // What is shown for the text (dots for secure entry) and the composition at the cursor.
  std::string shownText(size_t& cursorOffset) const;
  CGRect textRect() const;

  TextEditingBuffer buffer_;
  std::string markedText_;
  Ref<NSString> placeholder_;
  Ref<UIFont> font_;
  Ref<UIColor> textColor_;
  UITextAlignment textAlignment_ = UITextAlignment::left;
  UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
  Weak<NSObject> delegate_;
  UITextInputTraits traits_;
  bool editing_ = false;
};
