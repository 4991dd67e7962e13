#pragma once
// The one cookie store every transfer shares (a curl share handle): cookies a reply sets go back
// with later requests to the same site, from any thread, until they are cleared.

#include <curl/curl.h>

#include <string_view>

struct CurlLibrary;

class CookieStore {
 public:
  // Puts the easy handle on the shared store and turns its cookie engine on.
  static void attach(const CurlLibrary& curl, CURL* easy);
  // Deletes every cookie the store would send with a request to `url`: those whose domain is the
  // URL's host or one it belongs to and whose path is a prefix of the URL's.
  static void clearCookiesFor(std::string_view url);
  // How many cookies the store holds (none before libcurl was first loaded).
  static size_t count();
};
