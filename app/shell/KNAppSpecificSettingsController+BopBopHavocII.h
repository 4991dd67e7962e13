#pragma once
// This application's answers to the service connections' settings, added to
// KNAppSpecificSettingsController under the same selectors. The values live once, in the service
// settings file (bundle, overridden by the application home's): the social endpoint is the game
// service's and the live room's key and secret are the application's.

#include "platform/foundation/NSDictionary.h"

namespace BopBopHavocII {

// "featuredButton" with the long application name in the middle line: what the home screen
// shows when the game service sends no featured information. A new dictionary on each call.
Ref<NSDictionary> randomOfflineFeaturedInformation();

}  // namespace BopBopHavocII
