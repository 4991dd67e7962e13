#pragma once
// libcurl, loaded on first use. Linked directly it would bring some thirty-five libraries (TLS,
// Kerberos, LDAP, SSH, ...) into every program that links the network code, most of which never
// send a request; here only a program that does pays for them.
//   const CurlLibrary* curl = CurlLibrary::shared();  if (!curl) no network;  curl->curl_easy_init();

#include <curl/curl.h>

#include "platform/runtime/SharedLibrary.h"

#define BOPBOP_CURL_FUNCTIONS(F)                                                                               \
  F(curl_global_init) F(curl_easy_init) F(curl_easy_cleanup) F(curl_easy_setopt) F(curl_easy_getinfo)          \
  F(curl_easy_perform) F(curl_easy_strerror) F(curl_multi_init) F(curl_multi_cleanup) F(curl_multi_setopt)     \
  F(curl_multi_add_handle) F(curl_multi_remove_handle) F(curl_multi_socket_action) F(curl_multi_info_read)     \
  F(curl_share_init) F(curl_share_setopt) F(curl_slist_append) F(curl_slist_free_all)

struct CurlLibrary {
  BOPBOP_LIBRARY_FUNCTIONS(BOPBOP_CURL_FUNCTIONS)

  // Loads and initialises it on the first call; nil, logged once, when the library or one of
  // its functions cannot be found.
  static const CurlLibrary* shared();
  // Nil until shared() has loaded it: for code that only looks at what earlier transfers left.
  static const CurlLibrary* ifLoaded();
};
