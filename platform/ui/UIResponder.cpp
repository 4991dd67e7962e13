/*
 * Passes touches along the responder chain and keeps the application's single first responder.
 * Touch methods hand the event to nextResponder until there is none. Changes of first responder go
 * through setFirstResponder, which also tells the text input handler when typing should start or
 * stop.
 */
#include "platform/ui/UIResponder.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIEvent.h"

namespace {
// Held weakly, so a first responder that is destroyed simply reads as none.
Weak<UIResponder>& firstResponderSlot() {
  static Weak<UIResponder> responder;
  return responder;
}

struct TextInput {
  UIResponder::TextInputHandler handler;
  bool active = false;
};

TextInput& textInput() {
  static TextInput state;  // main thread only
  return state;
}

void setFirstResponder(UIResponder* responder) {
  firstResponderSlot() = Weak<UIResponder>(responder);
  TextInput& input = textInput();
  const bool active = responder && responder->acceptsTextInput();
  // The handler hears changes only. The slot is already updated, so the handler sees the new first
  // responder.
  if (active == input.active) return;
  input.active = active;
  if (input.handler) input.handler(active);
}
}  // namespace

void UIResponder::touchesBeganWithEvent(NSSet* touches, UIEvent* event) {
  if (const Ref<UIResponder> next = nextResponder()) next->touchesBeganWithEvent(touches, event);
}

void UIResponder::touchesMovedWithEvent(NSSet* touches, UIEvent* event) {
  if (const Ref<UIResponder> next = nextResponder()) next->touchesMovedWithEvent(touches, event);
}

void UIResponder::touchesEndedWithEvent(NSSet* touches, UIEvent* event) {
  if (const Ref<UIResponder> next = nextResponder()) next->touchesEndedWithEvent(touches, event);
}

void UIResponder::touchesCancelledWithEvent(NSSet* touches, UIEvent* event) {
  if (const Ref<UIResponder> next = nextResponder()) next->touchesCancelledWithEvent(touches, event);
}

bool UIResponder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // The current one gives up first and may refuse, which leaves everything as it was. Between two
  // text fields the slot is empty for a moment, so with the base resignFirstResponder the handler
  // hears false, then true.
  if (const Ref<UIResponder> current = firstResponder()) {
    if (!current->resignFirstResponder()) return false;
  }
  setFirstResponder(this);
  return true;
}

bool UIResponder::resignFirstResponder() {
  if (isFirstResponder()) setFirstResponder(nullptr);
  return true;
}

bool UIResponder::isFirstResponder() const { return firstResponderSlot().lock().get() == this; }

Ref<UIResponder> UIResponder::firstResponder() { return firstResponderSlot().lock(); }

void UIResponder::pressKey(UIKey key) {
  if (key == UIKey::backspace) deleteBackward();
}

void UIResponder::setTextInputHandler(TextInputHandler handler) {
  textInput().handler = std::move(handler);
  // The new handler is not called here; it starts from inactive and first hears true when a
  // text-taking responder is next set.
  textInput().active = false;
}

BOPBOP_REGISTER(UIResponder) {
  cls.method<&UIResponder::nextResponder>("nextResponder");
  cls.method<&UIResponder::touchesBeganWithEvent>("touchesBegan:withEvent:");
  cls.method<&UIResponder::touchesMovedWithEvent>("touchesMoved:withEvent:");
  cls.method<&UIResponder::touchesEndedWithEvent>("touchesEnded:withEvent:");
  cls.method<&UIResponder::touchesCancelledWithEvent>("touchesCancelled:withEvent:");
  cls.method<&UIResponder::canBecomeFirstResponder>("canBecomeFirstResponder");
  cls.method<&UIResponder::becomeFirstResponder>("becomeFirstResponder");
  cls.method<&UIResponder::resignFirstResponder>("resignFirstResponder");
  cls.method<&UIResponder::isFirstResponder>("isFirstResponder");
}
