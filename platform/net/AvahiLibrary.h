#pragma once
// The Avahi client, loaded on first use. Linked directly it would bring D-Bus and systemd's
// libraries into every program that links the network code, though only the application browses
// the local network; here only a search or resolution pays for them.
//   const AvahiLibrary* avahi = AvahiLibrary::shared();  if (!avahi) no discovery;

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include "platform/runtime/SharedLibrary.h"

#define BOPBOP_AVAHI_FUNCTIONS(F)                                                                              \
  F(avahi_strerror) F(avahi_free) F(avahi_string_list_get_next) F(avahi_string_list_get_pair)                  \
  F(avahi_threaded_poll_new) F(avahi_threaded_poll_free) F(avahi_threaded_poll_get) F(avahi_threaded_poll_start) \
  F(avahi_threaded_poll_stop) F(avahi_threaded_poll_lock) F(avahi_threaded_poll_unlock) F(avahi_client_new)    \
  F(avahi_client_free) F(avahi_service_browser_new) F(avahi_service_browser_free) F(avahi_service_resolver_new) \
  F(avahi_service_resolver_free)

struct AvahiLibrary {
  BOPBOP_LIBRARY_FUNCTIONS(BOPBOP_AVAHI_FUNCTIONS)

  // Loads it on the first call; nil, logged once, when a library or one of its functions cannot
  // be found.
  static const AvahiLibrary* shared();
};
