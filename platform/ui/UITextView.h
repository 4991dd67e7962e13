/*
 * Declares the view together with the delegate interface it consults and the notifications it
 * posts when editing begins, changes the text or ends. The delegate is stored as a plain object
 * and cast to UITextViewDelegate at each use, so it must derive from both NSObject and that
 * interface. The text lives in the editing buffer, while focus, composition and looks are kept
 * beside it.
 */
#pragma once
// Several lines of text, wrapped at words, that the user edits when it is editable: a touch makes
// it first responder, and then typing, the editing keys and Return (a line break) change it. Each
// change is offered to textView:shouldChangeTextInRange:replacementText: first; setText: is not.
// Return comes in as insertText: of a line break.

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/ui/TextEditingBuffer.h"
#include "platform/ui/UITextInputTraits.h"
#include "platform/ui/UIView.h"

class UITextView;

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every method has a default that allows or ignores, so a delegate overrides just what it cares
// about. The "should" methods can veto by returning false; the "did" methods report what has
// already happened.
class UITextViewDelegate {
 public:
  virtual ~UITextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(UITextView*) { return true; }
  virtual void textViewDidBeginEditing(UITextView*) {}
  virtual bool textViewShouldEndEditing(UITextView*) { return true; }
  virtual void textViewDidEndEditing(UITextView*) {}
  // Gets the range to replace in the current text and its replacement. An empty range is an
  // insertion, an empty replacement a deletion.
  virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView*, NSRange, const Ref<NSString>&) { return true; }
  virtual void textViewDidChange(UITextView*) {}
};

class UITextView : public UIView {
  BOPBOP_CLASS(UITextView, UIView)

  UITextView() : UITextView(CGRect{}) {}
  explicit UITextView(CGRect frame);

  Ref<NSString> text() const;
  void setText(const Ref<NSString>& text);
  Ref<UIFont> font() const { return font_; }
  void setFont(const Ref<UIFont>& font);
  Ref<UIColor> textColor() const { return textColor_; }
  void setTextColor(const Ref<UIColor>& color);
  UITextAlignment textAlignment() const noexcept { return textAlignment_; }
  void setTextAlignment(UITextAlignment alignment);
  bool isEditable() const noexcept { return editable_; }
  void setEditable(bool editable);
  id delegate() const { return delegate_.lock(); }  // weak
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  // Hands out the stored values for direct change, so writing to them triggers no redraw.
  UITextInputTraits& traits() noexcept { return traits_; }

  bool isEditing() const noexcept { return editing_; }
  // Editable is the one condition here; becomeFirstResponder() also needs the delegate's consent.
  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool acceptsTextInput() const override { return true; }
  void insertText(const Ref<NSString>& text) override;
  void deleteBackward() override;
  void pressKey(UIKey key) override;
  void setMarkedText(const Ref<NSString>& text) override;

  // Overridden to do nothing, so the base class's handling of a touch-down does not run; editing
  // starts when the finger lifts.
  void touchesBeganWithEvent(NSSet*, UIEvent*) override {}
  void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
  void drawRect(CGRect rect) override;

 private:
  // Not owning, and null without a usable delegate.
  UITextViewDelegate* viewDelegate() const;
  // The shared path for typing, deleting and Return; setText() goes around it.
  void edit(const TextEdit& edit);

  TextEditingBuffer buffer_;
  // Text still being composed: drawn at the cursor but absent from text() until it is inserted.
  std::string markedText_;
  Ref<UIFont> font_;
  Ref<UIColor> textColor_;
  UITextAlignment textAlignment_ = UITextAlignment::left;
  bool editable_ = true;
  // Follows the first responder status as the two overrides change it, and gates edit().
  bool editing_ = false;
  // Weak, so the view does not keep its delegate alive and a dead one reads as null.
  Weak<NSObject> delegate_;
  UITextInputTraits traits_;
};
