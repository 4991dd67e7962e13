#pragma once
// An object that answers touches and keys: views, view controllers, windows and the application.
// A handler that is not overridden passes the event on to the next responder, so an unhandled
// touch climbs from its view to the view's controller, the superview, the window and the
// application, where it ends.

#include <functional>

#include "platform/foundation/NSSet.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class UIEvent;

// Keys the application hears (the SDL event source maps the keyboard's onto these).
enum class UIKey { left, right, up, down, space, backspace, forwardDelete, home, end, enter, other };

class UIResponder : public NSObject {
  BOPBOP_CLASS(UIResponder, NSObject)

  virtual Ref<UIResponder> nextResponder() const { return nullptr; }

  // Each set holds the UITouch objects of this event that changed for this responder.
  virtual void touchesBeganWithEvent(NSSet* touches, UIEvent* event);
  virtual void touchesMovedWithEvent(NSSet* touches, UIEvent* event);
  virtual void touchesEndedWithEvent(NSSet* touches, UIEvent* event);
  virtual void touchesCancelledWithEvent(NSSet* touches, UIEvent* event);

  // ---- first responder (one for the whole application) ----
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  static Ref<UIResponder> firstResponder();

  // A responder that takes typed text (a text field) gets keys as text instead of shakes.
  virtual bool acceptsTextInput() const { return false; }
  virtual void insertText(const Ref<NSString>&) {}
  virtual void deleteBackward() {}
  // Editing keys; Backspace deletes backward unless a class knows better.
  virtual void pressKey(UIKey key);
  virtual void paste(const Ref<NSString>& text) { insertText(text); }
  // Text being composed by an input method, not yet typed; empty when the composition ends.
  virtual void setMarkedText(const Ref<NSString>&) {}

  // Told whether a text-taking responder is first responder whenever that changes (the SDL
  // event source starts and stops the keyboard's text input with it).
  using TextInputHandler = std::function<void(bool active)>;
  static void setTextInputHandler(TextInputHandler handler);
};
