/*
 * Keeps one line of text in an editing buffer and passes every user change through edit(), which
 * asks the delegate, applies the change and then tells the listeners. Becoming and resigning first
 * responder switch editing_ on and off, and edit() drops changes while it is off. An input
 * method's composition stays outside the buffer in markedText_, and drawing joins the two through
 * shownText(). Setters store their value and ask for a redraw, without calling the delegate.
 */
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Utf8.h"
#include "platform/graphics/CGPath.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kDefaultFontSize = 17;
constexpr CGFloat kRoundedRectInset = 8;
constexpr CGFloat kBorderInset = 3;
constexpr CGFloat kRoundedRectRadius = 7;
constexpr const char* kSecureDot = "\u25CF";
const ::CGColor kPlaceholderGrey = CGColor::grey(0.7f);
const ::CGColor kCaretBlue{0.26f, 0.42f, 0.95f, 1};

void post(const char* name, UITextField* field) {
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(name, id(field));
}

std::string withoutLineBreaks(std::string text) {
  // Works on single bytes, which is sound for UTF-8 because neither value occurs inside a longer
  // character. The parts are joined with nothing between them: "ab\ncd" becomes "abcd".
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  return text;
}

}  // namespace

UITextField::UITextField(CGRect frame)
    : UIControl(frame), font_(UIFont::systemFontOfSize(kDefaultFontSize)), textColor_(UIColor::blackColor()) {
  setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
}

// Returns a new string on each call, without any composition still in progress.
Ref<NSString> UITextField::text() const { return makeRef<NSString>(buffer_.text()); }

void UITextField::setText(const Ref<NSString>& text) {
  buffer_.setText(text ? text->utf8() : std::string());
  setNeedsDisplay();
}

void UITextField::setPlaceholder(const Ref<NSString>& placeholder) {
  placeholder_ = placeholder;
  setNeedsDisplay();
}

void UITextField::setFont(const Ref<UIFont>& font) {
  // Null brings back the default font, because measuring and drawing dereference font_ without a
  // check. setTextColor does the same with black.
  font_ = font ? font : UIFont::systemFontOfSize(kDefaultFontSize);
  setNeedsDisplay();
}

void UITextField::setTextColor(const Ref<UIColor>& color) {
  textColor_ = color ? color : UIColor::blackColor();
  setNeedsDisplay();
}

void UITextField::setTextAlignment(UITextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
  traits_.secureTextEntry = secure;
  setNeedsDisplay();
}

// ---- editing ----

UITextFieldDelegate* UITextField::fieldDelegate() const {
  // The reference from lock() ends with this statement, so the plain pointer is good only while
  // the caller holds the delegate itself. That is why each caller keeps delegate() in a local
  // beside it. The result is null when the delegate is gone or does not implement the interface.
  return dynamic_cast<UITextFieldDelegate*>(delegate_.lock().get());
}

bool UITextField::becomeFirstResponder() {
  // Asking again while already first responder succeeds without repeating the delegate calls and
  // events.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // The callbacks below may drop the last outside reference to the field; this one keeps it alive
  // until the method returns.
  const Ref<UITextField> self(this);
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) {
    if (!delegate->textFieldShouldBeginEditing(this)) return false;
  }
  if (!UIControl::becomeFirstResponder()) return false;  // the old first responder resigns here
  // Set before the event, the delegate call and the notification, so their handlers see
  // isEditing() as true and can already insert text.
  editing_ = true;
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  // The delegate is fetched afresh, since an action handler may have replaced or released it since
  // the first question.
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) delegate->textFieldDidBeginEditing(this);
  post(UITextFieldTextDidBeginEditingNotification, this);
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  const Ref<UITextField> self(this);
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) {
    // A refusal leaves everything as it was: the field remains first responder and goes on
    // editing.
    if (!delegate->textFieldShouldEndEditing(this)) return false;
  }
  UIControl::resignFirstResponder();
  editing_ = false;
  // A composition not yet committed is dropped here and does not become part of the text.
  markedText_.clear();
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) delegate->textFieldDidEndEditing(this);
  post(UITextFieldTextDidEndEditingNotification, this);
  return true;
}

void UITextField::edit(const TextEdit& change) {
  if (!editing_) return;
  const Ref<UITextField> self(this);
  // The delegate is asked before the buffer changes, so text() still gives the old text during the
  // call. A delegate that wants different text can call setText itself and answer false.
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) {
    if (!delegate->textFieldShouldChangeCharactersInRangeReplacementString(this, change.range,
                                                                            makeRef<NSString>(change.replacement))) {
      return;
    }
  }
  buffer_.apply(change);
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventEditingChanged);
  post(UITextFieldTextDidChangeNotification, this);
}

void UITextField::insertText(const Ref<NSString>& text) {
  if (!text) return;
  // Only a text that is exactly one line break counts as the Return key. A break inside longer
  // text is removed instead, so "ab\n" inserts "ab".
  if (text->utf8() == "\n" || text->utf8() == "\r") return returnPressed();
  // The committed text takes the place of the composition; if both stayed, shownText() would show
  // them together.
  markedText_.clear();
  const std::string typed = withoutLineBreaks(text->utf8());
  if (!typed.empty()) edit(buffer_.insertion(typed));
}

void UITextField::paste(const Ref<NSString>& text) {
  // A pasted line break never acts as Return; pasting "\n" alone does nothing.
  const std::string pasted = text ? withoutLineBreaks(text->utf8()) : std::string();
  if (!pasted.empty()) edit(buffer_.insertion(pasted));
}

void UITextField::deleteBackward() {
  // With nothing to delete there is no edit, so neither the delegate nor the listeners hear of the
  // key.
  if (const auto deletion = buffer_.backwardDeletion()) edit(*deletion);
}

void UITextField::setMarkedText(const Ref<NSString>& text) {
  // Each call replaces the whole composition, and null ends it. The buffer is untouched, so no
  // delegate question or change event follows.
  markedText_ = text ? withoutLineBreaks(text->utf8()) : std::string();
  setNeedsDisplay();
}

void UITextField::pressKey(UIKey key) {
  if (key == UIKey::enter) return returnPressed();
  // Deletions go through edit() and can be refused. Cursor moves, tried last, leave the text alone
  // and need only a redraw.
  if (const auto deletion = buffer_.deletionForKey(key)) return edit(*deletion);
  if (buffer_.moveForKey(key)) setNeedsDisplay();
}

void UITextField::returnPressed() {
  const Ref<UITextField> self(this);
  if (const id keep = delegate(); UITextFieldDelegate* delegate = fieldDelegate()) {
    if (!delegate->textFieldShouldReturn(this)) return;
  }
  // The field gives up the focus on Return only if something is registered for this event;
  // otherwise editing goes on. Even then the delegate can still refuse in resignFirstResponder().
  if (!(allControlEvents() & UIControlEventEditingDidEndOnExit)) return;
  sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
  resignFirstResponder();
}

void UITextField::endTrackingWithTouchWithEvent(UITouch* touch, UIEvent*) {
  // A finger lifted outside the bounds does not start editing.
  if (CGRectContainsPoint(bounds(), touch->locationInView(this))) becomeFirstResponder();
}

// ---- drawing ----

std::string UITextField::shownText(size_t& cursorOffset) const {
  const std::string& text = buffer_.text();
  std::string shown;
  if (traits_.secureTextEntry) {
    size_t offset = 0;
    while (offset < text.size()) {
      // The buffer's cursor counts bytes of the real text, while the result counts bytes of the
      // dots, three each in UTF-8. With the cursor after the first of four ASCII letters, offset 1
      // becomes 3. The cursor must lie on a character boundary for this to match.
      if (offset == buffer_.cursor()) cursorOffset = shown.size();
      utf8::next(text, offset);
      shown += kSecureDot;
    }
    // The loop stops before it can compare the end of the text, so a cursor there, or in an empty
    // text, is handled here.
    if (buffer_.cursor() >= text.size()) cursorOffset = shown.size();
  } else {
    shown = text;
    cursorOffset = buffer_.cursor();
  }
  // The composition goes in at the cursor and the caret moves behind it: "abc" with cursor 1 and
  // composition "xy" gives "axybc" and offset 3.
  shown.insert(cursorOffset, markedText_);
  cursorOffset += markedText_.size();
  return shown;
}

CGRect UITextField::textRect() const {
  const CGFloat inset = borderStyle_ == UITextBorderStyleRoundedRect ? kRoundedRectInset
                        : borderStyle_ == UITextBorderStyleNone      ? 0
                                                                     : kBorderInset;
  const CGRect area = CGRectInset(bounds(), inset, borderStyle_ == UITextBorderStyleNone ? 0 : kBorderInset);
  const CGFloat line = std::ceil(font_->lineHeight());
  CGFloat y = area.minY();
  if (contentVerticalAlignment() == UIControlContentVerticalAlignmentCenter) y = area.minY() + std::floor((area.height() - line) / 2);
  if (contentVerticalAlignment() == UIControlContentVerticalAlignmentBottom) y = area.maxY() - line;
  return CGRectMake(area.minX(), y, area.width(), line);
}

void UITextField::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  switch (borderStyle_) {
    case UITextBorderStyleNone: break;
    case UITextBorderStyleLine:
      context->setStrokeColor(CGColor::grey(0));
      // A stroke is centred on its path, so the half-point inset keeps a one-point line wholly
      // inside the rectangle.
      context->strokeRect(CGRectInset(rect, 0.5f, 0.5f));
      break;
    case UITextBorderStyleBezel:
      context->setFillColor(CGColor::grey(1));
      context->fillRect(rect);
      context->setStrokeColor(CGColor::grey(0.4f));
      context->strokeRect(CGRectInset(rect, 0.5f, 0.5f));
      break;
    case UITextBorderStyleRoundedRect: {
      CGPath box;
      box.addRoundedRect(CGRectInset(rect, 0.5f, 0.5f), kRoundedRectRadius);
      context->setFillColor(CGColor::grey(1));
      context->addPath(box);
      context->fillPath();
      context->setStrokeColor(CGColor::grey(0.6f));
      // Filling uses up the current path, as in Core Graphics, so the box is added again for its
      // outline.
      context->addPath(box);
      context->strokePath();
      break;
    }
  }
  const CGRect area = textRect();
  size_t cursorOffset = 0;
  const std::string shown = shownText(cursorOffset);
  // The test includes the composition, so the placeholder gives way as soon as one begins, even
  // with an empty buffer. While the field is empty and editing, placeholder and caret show
  // together.
  if (shown.empty() && placeholder_) {
    context->setFillColor(kPlaceholderGrey);
    UIStringDrawing::drawInRect(*context, placeholder_->utf8(), area, *font_, UILineBreakMode::tailTruncation,
                                textAlignment_);
  } else {
    context->setFillColor(isEnabled() ? textColor_->CGColor() : CGColor::grey(0.5f));
    UIStringDrawing::drawInRect(*context, shown, area, *font_, UILineBreakMode::clip, textAlignment_);
  }
  if (!editing_) return;
  const CGFloat textWidth = UIStringDrawing::sizeWithFont(shown, *font_).width;
  // Has to follow the same alignment as the drawing above, or the caret drifts from the letters.
  // For an area from 8 to 192 and text 100 wide, the start is 50 centred, 92 right and 8 left.
  const CGFloat start = textAlignment_ == UITextAlignment::center  ? area.minX() + (area.width() - textWidth) / 2
                        : textAlignment_ == UITextAlignment::right ? area.maxX() - textWidth
                                                                   : area.minX();
  // Measures just the bytes before the cursor; shownText() gives the offset in the shown string,
  // so dots and composition are counted at their drawn width.
  const CGFloat caret = start + UIStringDrawing::sizeWithFont(std::string_view(shown).substr(0, cursorOffset), *font_).width;
  context->setFillColor(kCaretBlue);
  // The caret is 2 wide and is held inside the right edge: in an area ending at 192 it is drawn no
  // further than 190.
  context->fillRect(CGRectMake(std::min(caret, area.maxX() - 2), area.minY(), 2, area.height()));
}

BOPBOP_REGISTER(UITextField) {
  cls.property<&UITextField::text, &UITextField::setText>("text", {.storage = PropertyStorage::Copy});
  cls.property<&UITextField::placeholder, &UITextField::setPlaceholder>("placeholder", {.storage = PropertyStorage::Copy});
  cls.property<&UITextField::textColor, &UITextField::setTextColor>("textColor", {.storage = PropertyStorage::Retain});
  // Declared as assign to match the weak reference in the class: the field does not keep its
  // delegate alive.
  cls.property<&UITextField::delegate, &UITextField::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.property<&UITextField::isSecureTextEntry, &UITextField::setSecureTextEntry>("secureTextEntry",
                                                                                  {.getter = "isSecureTextEntry"});
  // Registered without a setter, so the property is read-only; only the first responder methods
  // change this state.
  cls.property<&UITextField::isEditing>("editing", {.getter = "isEditing"});
}
