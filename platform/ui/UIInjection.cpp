/*
 * Hands outside input to the part that deals with it: touches to the router, samples to the
 * accelerometer, text to the first responder, the rest to the shared application. Keys and text
 * look up the responder anew on each call, so a change of first responder counts from the next
 * input.
 */
#include "platform/ui/UIInjection.h"

#include "platform/foundation/NSString.h"
#include "platform/ui/UIAccelerometer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITouchRouter.h"

namespace {
// Null when the first responder takes no text: text, paste and composition then do nothing, and
// key() moves the accelerometer.
Ref<UIResponder> textResponder() {
  Ref<UIResponder> responder = UIResponder::firstResponder();
  return responder && responder->acceptsTextInput() ? responder : nullptr;
}
}  // namespace

void UIInjection::touch(uint64_t finger, UITouchPhase phase, CGPoint point) { touchRouterFinger(finger, phase, point); }

void UIInjection::tap(uint64_t finger, CGPoint point) {
  touch(finger, UITouchPhaseBegan, point);
  touch(finger, UITouchPhaseEnded, point);
}

void UIInjection::accelerometerSample(double x, double y, double z) {
  UIAccelerometer::sharedAccelerometer()->queueSample({x, y, z});
}

void UIInjection::key(UIKey key) {
  // A key goes one way only: a text responder takes it and no shake is queued.
  if (const Ref<UIResponder> responder = textResponder()) {
    responder->pressKey(key);
    return;
  }
  // Each press queues one sample with a single axis moved by 1 from rest; no sample back to rest
  // follows here.
  constexpr UIAccelerometer::Sample rest = UIAccelerometer::kRest;
  switch (key) {
    case UIKey::left: accelerometerSample(rest.x - 1, rest.y, rest.z); break;
    case UIKey::right: accelerometerSample(rest.x + 1, rest.y, rest.z); break;
    case UIKey::up:
    case UIKey::space: accelerometerSample(rest.x, rest.y, rest.z + 1); break;
    default: break;
  }
}

void UIInjection::text(const std::string& utf8) {
  const Ref<UIResponder> responder = textResponder();
  if (const Ref<NSString> text = NSString::stringWithUTF8String(utf8); responder && text) responder->insertText(text);
}

void UIInjection::paste(const std::string& utf8) {
  const Ref<UIResponder> responder = textResponder();
  if (const Ref<NSString> text = NSString::stringWithUTF8String(utf8); responder && text) responder->paste(text);
}

void UIInjection::composition(const std::string& utf8) {
  const Ref<UIResponder> responder = textResponder();
  // Tests for a null string and not for length, because an empty composition has its own meaning.
  if (const Ref<NSString> text = NSString::stringWithUTF8String(utf8); responder && text) responder->setMarkedText(text);
}

bool UIInjection::openURL(const Ref<NSURL>& url) { return UIApplication::sharedApplication()->handleOpenURL(url); }

void UIInjection::remoteNotification(const Ref<NSDictionary>& payload) {
  UIApplication::sharedApplication()->receiveRemoteNotification(payload);
}

void UIInjection::memoryWarning() { UIApplication::sharedApplication()->receiveMemoryWarning(); }

void UIInjection::focus(bool focused) {
  // Touches are cancelled before the application is told that it is inactive.
  if (!focused) touchRouterCancelAll();
  UIApplication::sharedApplication()->setActive(focused);
}
