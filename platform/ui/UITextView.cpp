/*
 * Turns typed text and key presses into edits of a text buffer and draws the result. The buffer
 * works out each change as a TextEdit, and edit() offers it to the delegate, applies it, then
 * tells the delegate and posts a notification. Gaining and losing first responder follow the same
 * pattern of asking, acting and telling, and they switch editing_, without which edit() does
 * nothing. Marked text is kept outside the buffer and joins it only in drawing.
 */
#include "platform/ui/UITextView.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UITouch.h"

namespace {

constexpr CGFloat kDefaultFontSize = 12;
constexpr CGFloat kTextInset = 8;

void post(const char* name, UITextView* view) {
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(name, id(view));
}

}  // namespace

UITextView::UITextView(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(kDefaultFontSize)), textColor_(UIColor::blackColor()) {
  setBackgroundColor(UIColor::whiteColor());
}

Ref<NSString> UITextView::text() const { return makeRef<NSString>(buffer_.text()); }

void UITextView::setText(const Ref<NSString>& text) {
  // Null text empties the buffer. No delegate call or notification follows a change made here.
  buffer_.setText(text ? text->utf8() : std::string());
  setNeedsDisplay();
}

void UITextView::setFont(const Ref<UIFont>& font) {
  // Null falls back to the default font, which keeps font_ non-null for drawRect to dereference.
  font_ = font ? font : UIFont::systemFontOfSize(kDefaultFontSize);
  setNeedsDisplay();
}

void UITextView::setTextColor(const Ref<UIColor>& color) {
  textColor_ = color ? color : UIColor::blackColor();
  setNeedsDisplay();
}

void UITextView::setTextAlignment(UITextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
  editable_ = editable;
  // Takes the usual way out of editing, so the delegate is asked and told as when the focus leaves
  // for another reason.
  if (!editable) resignFirstResponder();
}

UITextViewDelegate* UITextView::viewDelegate() const {
  // Null when the delegate is unset, has died, or does not implement UITextViewDelegate. The
  // pointer owns nothing, so callers hold the delegate in a Ref while they use it.
  return dynamic_cast<UITextViewDelegate*>(delegate_.lock().get());
}

bool UITextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Keeps the view alive to the end of the method even if a delegate call drops the last outside
  // reference.
  const Ref<UITextView> self(this);
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) {
    if (!delegate->textViewShouldBeginEditing(this)) return false;
  }
  if (!UIView::becomeFirstResponder()) return false;
  // Set only after the base class accepts, and before the delegate is told, so that isEditing() is
  // already true in textViewDidBeginEditing.
  editing_ = true;
  setNeedsDisplay();
  // The delegate is looked up afresh, as it may have been replaced or released since it was asked.
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) delegate->textViewDidBeginEditing(this);
  post(UITextViewTextDidBeginEditingNotification, this);
  return true;
}

bool UITextView::resignFirstResponder() {
  // A view without the focus reports success and stays silent, so the end of editing is told once.
  if (!isFirstResponder()) return true;
  const Ref<UITextView> self(this);
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) {
    if (!delegate->textViewShouldEndEditing(this)) return false;
  }
  UIView::resignFirstResponder();
  editing_ = false;
  // An unfinished composition is dropped, not typed into the text.
  markedText_.clear();
  setNeedsDisplay();
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) delegate->textViewDidEndEditing(this);
  post(UITextViewTextDidEndEditingNotification, this);
  return true;
}

void UITextView::edit(const TextEdit& change) {
  if (!editing_) return;
  const Ref<UITextView> self(this);
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) {
    // The range describes the buffer before the change. A refusal returns with the buffer
    // untouched and nothing announced.
    if (!delegate->textViewShouldChangeTextInRangeReplacementText(this, change.range, makeRef<NSString>(change.replacement))) {
      return;
    }
  }
  buffer_.apply(change);
  setNeedsDisplay();
  if (const id keep = delegate(); UITextViewDelegate* delegate = viewDelegate()) delegate->textViewDidChange(this);
  post(UITextViewTextDidChangeNotification, this);
}

void UITextView::insertText(const Ref<NSString>& text) {
  // Typed text replaces the composition on show, which therefore goes even when there is nothing
  // to insert.
  markedText_.clear();
  if (text && !text->utf8().empty()) edit(buffer_.insertion(text->utf8()));
}

void UITextView::deleteBackward() {
  // With nothing to delete there is no edit, so the delegate is not asked.
  if (const auto deletion = buffer_.backwardDeletion()) edit(*deletion);
}

void UITextView::setMarkedText(const Ref<NSString>& text) {
  markedText_ = text ? text->utf8() : std::string();
  setNeedsDisplay();
}

void UITextView::pressKey(UIKey key) {
  if (key == UIKey::enter) return insertText(makeRef<NSString>("\n"));  // a subclass may refuse breaks there
  // Deletions are tried before moves because they must pass through edit(). A move changes no
  // text, so it needs only a redraw.
  if (const auto deletion = buffer_.deletionForKey(key)) return edit(*deletion);
  if (buffer_.moveForKey(key)) setNeedsDisplay();
}

void UITextView::touchesEndedWithEvent(NSSet* touches, UIEvent*) {
  const id touch = touches ? touches->anyObject() : nullptr;
  if (!touch || !editable_) return;
  // The finger must lift inside the view; one that slides out before lifting does not start
  // editing.
  if (CGRectContainsPoint(bounds(), static_cast<UITouch*>(touch.get())->locationInView(this))) becomeFirstResponder();
}

void UITextView::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  std::string shown = buffer_.text();
  // Works on a copy, so the composition never enters the stored text: "Hi" with the cursor at 2
  // and "ka" marked is drawn as "Hika".
  shown.insert(buffer_.cursor(), markedText_);
  context->setFillColor(textColor_->CGColor());
  // The inset applies to all four sides, so a 300 by 100 rect leaves 284 by 84 for the text.
  UIStringDrawing::drawInRect(*context, shown, CGRectInset(rect, kTextInset, kTextInset), *font_,
                              UILineBreakMode::wordWrap, textAlignment_);
}

BOPBOP_REGISTER(UITextView) {
  cls.property<&UITextView::text, &UITextView::setText>("text", {.storage = PropertyStorage::Copy});
  cls.property<&UITextView::isEditable, &UITextView::setEditable>("editable", {.getter = "isEditable"});
  cls.property<&UITextView::delegate, &UITextView::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
}
