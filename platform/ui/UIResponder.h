#pragma once
// An object that answers touches and keys: views, view controllers, windows and the application.
// A handler that is not overridden passes the event on to the next responder, so an unhandled
// touch climbs from its view to the view's controller, the superview, the window and the
// application, where it ends.

#include "platform/foundation/NSSet.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class UIEvent;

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
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  static Ref<UIResponder> firstResponder();

  // A responder that takes typed text (a text field) gets keys as text instead of shakes.
  virtual bool acceptsTextInput() const { return false; }
  virtual void insertText(const Ref<NSString>&) {}
  virtual void deleteBackward() {}
};
