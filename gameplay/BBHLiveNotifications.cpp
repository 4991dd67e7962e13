/*
 * Reads a live notification's reply, tells a usable answer from a failure and finds the text to
 * show for that failure.
 */
#include "gameplay/BBHLiveNotifications.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSString.h"

id BBHLiveNotificationResponse(const NSNotification* notification) {
  return notification ? notification->object() : nullptr;
}

bool BBHLiveNotificationIsAnError(const NSNotification* notification) {
  // The cast gives null for null too, so a missing notification or object counts as an error.
  return !castRef<NSDictionary>(BBHLiveNotificationResponse(notification));
}

Ref<NSString> BBHLiveGetErrorDescription(const id& object) {
  // The reply came from outside: every level may be missing or of another kind.
  const auto error = castRef<NSError>(object);
  // Each lookup depends on the cast before it, so one bad level leads to the fallback.
  const auto status = error ? castRef<NSDictionary>(error->userInfo()->objectForKey("status")) : nullptr;
  const auto reason = status ? castRef<NSString>(status->objectForKey("reason")) : nullptr;
  if (reason && reason->length() > 0) return reason;
  return NSString::stringWithUTF8String(kBBHLiveFallbackErrorDescription);
}
