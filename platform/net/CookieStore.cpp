/*
 * Keeps the process's cookies in memory inside one curl share handle, which every easy handle
 * passed to attach() uses. No second copy exists: to count or delete cookies, a temporary easy
 * handle joins the share and reads curl's cookie list as lines of text. Deleting for a URL filters
 * those lines by domain and path, then writes the remaining ones back.
 */
#include "platform/net/CookieStore.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/CurlLibrary.h"

namespace {

// One lock per kind of data curl shares, as its lock callbacks ask.
std::mutex locks[CURL_LOCK_DATA_LAST];

// The access mode is ignored, so readers exclude each other too.
void lockData(CURL*, curl_lock_data data, curl_lock_access, void*) { locks[data].lock(); }
void unlockData(CURL*, curl_lock_data data, void*) { locks[data].unlock(); }

CURLSH* sharedHandle(const CurlLibrary& curl) {
  // The static's initializer runs once even when threads race for it. The handle is never freed,
  // so the cookies last as long as the process.
  static CURLSH* share = [&curl] {
    CURLSH* handle = curl.curl_share_init();
    curl.curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, lockData);
    curl.curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, unlockData);
    curl.curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return handle;
  }();
  return share;
}

std::string lowercase(std::string text) {
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// One line of curl's cookie list: domain, include-subdomains, path, secure, expiry, name, value,
// separated by tabs; a leading "#HttpOnly_" marks the domain.
struct CookieLine {
  std::string domain;
  std::string path;
};

bool parse(std::string_view line, CookieLine& cookie) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  // Only this view is shortened; the caller's line keeps the marker, so the flag survives being
  // put back.
  if (line.starts_with(kHttpOnly)) line.remove_prefix(kHttpOnly.size());
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, so that positions stay fixed.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 7) return false;
  cookie.domain = lowercase(std::string(fields[0]));
  // ".b.test" and "b.test" then compare alike.
  if (cookie.domain.starts_with('.')) cookie.domain.erase(0, 1);
  cookie.path = std::string(fields[2]);
  return true;
}

bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  // The suffix must start at a dot: for "b.test", the host "a.b.test" has one at index 8 - 6 - 1 =
  // 1 and matches, while "ab.test" does not.
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (cookiePath.empty() || cookiePath == "/") return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  // "/shop" covers "/shop" and "/shop/cart" but not "/shopping", whose character at index 5 is
  // "p". The size test comes first and keeps that index in range.
  return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// Runs `work` on an easy handle that sees the shared store. Before the first transfer loaded
// libcurl there is no store, so nothing is run.
template <class Work>
void withStore(Work work) {
  const CurlLibrary* curl = CurlLibrary::ifLoaded();
  CURL* easy = curl ? curl->curl_easy_init() : nullptr;
  // Callers set their result beforehand, so a skipped run reads as zero cookies.
  if (!easy) return;
  CookieStore::attach(*curl, easy);
  work(*curl, easy);
  curl->curl_easy_cleanup(easy);
}

std::vector<std::string> cookieLines(const CurlLibrary& curl, CURL* easy) {
  std::vector<std::string> lines;
  curl_slist* list = nullptr;
  if (curl.curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
  // The text is copied because the list is freed right after.
  for (curl_slist* each = list; each; each = each->next) lines.emplace_back(each->data);
  curl.curl_slist_free_all(list);
  return lines;
}

}  // namespace

void CookieStore::attach(const CurlLibrary& curl, CURL* easy) {
  curl.curl_easy_setopt(easy, CURLOPT_SHARE, sharedHandle(curl));
  curl.curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // engine on, no file read
}

void CookieStore::clearCookiesFor(std::string_view url) {
  Ref<NSURL> parsed = NSURL::URLWithString(url);
  Ref<NSString> host = parsed ? parsed->host() : nullptr;
  // Without a host nothing can match, so nothing is cleared.
  if (!host || host->length() == 0) return;
  const std::string hostText = lowercase(host->utf8());
  Ref<NSString> pathText = parsed->path();
  const std::string path = pathText && pathText->length() > 0 ? pathText->utf8() : "/";
  withStore([&](const CurlLibrary& curl, CURL* easy) {
    std::vector<std::string> kept;
    bool removed = false;
    for (std::string& line : cookieLines(curl, easy)) {
      CookieLine cookie;
      // A line that cannot be parsed is kept, not dropped.
      if (parse(line, cookie) && domainMatches(hostText, cookie.domain) && pathMatches(path, cookie.path)) {
        removed = true;
      } else {
        kept.push_back(std::move(line));
      }
    }
    // With no match the store is left untouched instead of being emptied and refilled.
    if (!removed) return;
    // curl deletes only all at once, so the store is emptied and the rest put back.
    curl.curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    // The lines go back exactly as curl listed them, so expiry and flags are preserved.
    for (const std::string& line : kept) curl.curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
  });
}

size_t CookieStore::count() {
  size_t cookies = 0;
  withStore([&](const CurlLibrary& curl, CURL* easy) { cookies = cookieLines(curl, easy).size(); });
  return cookies;
}
