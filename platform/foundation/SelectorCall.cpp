/*
 * Sends a selector with or without its object, and does nothing without a receiver or selector.
 */
#include "platform/foundation/SelectorCall.h"

void sendSelectorWithOptionalObject(NSObject* receiver, Selector selector, const id& object) {
  if (!receiver || !selector) return;
  if (selector.argumentCount() == 0) {
    receiver->performSelector(selector);
  } else {
    receiver->performSelectorWithObject(selector, object);
  }
}
