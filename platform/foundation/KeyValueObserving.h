#pragma once
// Key-value observing: an observer registers for a key path of an object and is told through
// NSObject::observeValueForKeyPathOfObjectChangeContext when the object announces a change of the
// path's first key with willChangeValueForKey / didChangeValueForKey (nothing is announced on its
// own: a class brackets its own changes). The change dictionary holds "kind" (1, a setting) and,
// as the options ask, "old" and "new" (NSNull for nil) and "notificationIsPrior".
//
// Observers are not kept alive: one that has gone is no longer told. An observation removed while
// a change is delivered is not told of it any more; one added meanwhile hears only later changes.
// Observers told of a change are those registered when it was announced, in registration order.

#include <cstdint>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

enum NSKeyValueObservingOptions : NSUInteger {
  NSKeyValueObservingOptionNew = 0x01,
  NSKeyValueObservingOptionOld = 0x02,
  NSKeyValueObservingOptionInitial = 0x04,  // told once at once, as the observation starts
  NSKeyValueObservingOptionPrior = 0x08,    // told before the change as well
};

enum NSKeyValueChange : NSUInteger {
  NSKeyValueChangeSetting = 1,
  NSKeyValueChangeInsertion = 2,
  NSKeyValueChangeRemoval = 3,
  NSKeyValueChangeReplacement = 4,
};

// The keys of the change dictionary.
inline constexpr std::string_view NSKeyValueChangeKindKey = "kind";
inline constexpr std::string_view NSKeyValueChangeNewKey = "new";
inline constexpr std::string_view NSKeyValueChangeOldKey = "old";
inline constexpr std::string_view NSKeyValueChangeNotificationIsPriorKey = "notificationIsPrior";

// The NSObject(NSKeyValueObserving) operations; `object` is the observed one.
namespace KeyValueObserving {
void addObserverForKeyPathOptionsContext(NSObject* object, NSObject* observer, std::string_view keyPath,
                                         NSUInteger options, void* context);
// Ends the observer's most recent observation of the key path; an unknown one is logged.
void removeObserverForKeyPath(NSObject* object, NSObject* observer, std::string_view keyPath);
void willChangeValueForKey(NSObject* object, std::string_view key);
void didChangeValueForKey(NSObject* object, std::string_view key);

// One change of `key`, announced around `change`.
template <class Change>
void changeValueForKey(NSObject* object, std::string_view key, Change&& change) {
  willChangeValueForKey(object, key);
  change();
  didChangeValueForKey(object, key);
}
}  // namespace KeyValueObserving
