/*
 * Turns a request into a configured curl easy handle, and curl's callbacks back into a response
 * head, body chunks and a final error. The constructor either stores a refusal and makes no
 * handle, or sets up the whole transfer; then perform() runs it here, or an outside driver runs
 * easyHandle() and passes the result to finish(). The limit, stall and cleartext checks each set a
 * flag before they abort, and errorFor() reads those flags ahead of curl's own code. Curl holds
 * `this` as callback data, so the object must outlive the handle's use.
 */
#include "platform/net/CurlTransfer.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/CookieStore.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/URLErrors.h"

namespace {

// Ten redirects are followed; an eleventh ends the transfer with CURLE_TOO_MANY_REDIRECTS.
constexpr long kMaximumRedirects = 10;

Ref<NSError> urlError(NSInteger code, const std::string& reason) {
  return NSError::errorWithDomainCodeUserInfo(
      NSURLErrorDomain, code, NSDictionary::dictionaryWithEntries({{NSLocalizedDescriptionKey, reason}}));
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

bool isLoopbackAddress(const char* text) {
  if (!text) return false;
  in_addr v4{};
  if (inet_pton(AF_INET, text, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

CurlTransfer::CurlTransfer(Ref<NSURLRequest> request, Receiver receiver)
    : request_(std::move(request)), receiver_(std::move(receiver)) {
  const Ref<NSURL>& url = request_->URL();
  // Lowercased so that "HTTPS" passes the check below and also gets the https-only redirect rule.
  std::string scheme = url && url->scheme() ? lowercase(std::string(textOf(url->scheme()))) : "";
  if (!url || !url->host() || url->host()->length() == 0) {
    refusal_ = urlError(NSURLErrorBadURL, "the request has no host to reach");
    return;
  }
  if (scheme != "http" && scheme != "https") {
    refusal_ = urlError(NSURLErrorUnsupportedURL, "only http and https are loaded");
    return;
  }
  // Asked for only after the address checks, so a request refused on its address does not load the
  // library.
  curl_ = CurlLibrary::shared();
  if (!curl_) {
    refusal_ = urlError(NSURLErrorNotConnectedToInternet, "libcurl cannot be loaded");
    return;
  }
  easy_ = curl_->curl_easy_init();
  std::string address(textOf(url->absoluteString()));
  // Curl copies string options such as this one, but keeps the error buffer's address, so
  // errorText_ is a member and not a local.
  setOption(CURLOPT_URL, address.c_str());
  setOption(CURLOPT_ERRORBUFFER, errorText_);
  CookieStore::attach(*curl_, easy_);
  setOption(CURLOPT_NOSIGNAL, 1L);
  setOption(CURLOPT_USERAGENT, "BopBop");
  setOption(CURLOPT_BUFFERSIZE, 256L * 1024);  // fewer turns of the loop for big downloads
  setOption(CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure start never continues in the clear.
  setOption(CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  setOption(CURLOPT_FOLLOWLOCATION, 1L);
  setOption(CURLOPT_MAXREDIRS, kMaximumRedirects);
  setOption(CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy from the environment must never carry what is meant for this machine.
  setOption(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");

  // Zero or less means the default. Rounding up keeps a tiny timeout from becoming 0, which curl
  // reads as its own default: 0.0004 s gives 1 ms.
  NSTimeInterval idle = request_->timeoutInterval() > 0 ? request_->timeoutInterval() : kDefaultURLRequestTimeout;
  setOption(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(idle * 1000.0)));
  // curl's own stall check averages over several seconds, so a fast start hides a stall behind it;
  // it stays as a backstop and wakes the transfer each second, when the progress check below
  // measures the silence itself.
  idleLimit_ = idle;
  // The silence is measured from construction, so waiting for the first byte counts too.
  lastActivity_ = std::chrono::steady_clock::now();
  setOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
  setOption(CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(idle))));
  // Curl calls the progress function only when this is 0.
  setOption(CURLOPT_NOPROGRESS, 0L);
  setOption(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
  setOption(CURLOPT_XFERINFODATA, this);
  // This stops a reply whose announced length is too long; onBody() counts the bytes for one that
  // announces none.
  if (request_->maximumResponseLength() > 0) {
    setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_->maximumResponseLength()));
  }

  const std::string& method = request_->HTTPMethod();
  const Ref<NSData>& body = request_->HTTPBody();
  body_ = body;
  // A GET with a body takes the last branch: set up as a POST, with CUSTOMREQUEST putting GET back
  // as the verb. PUT and DELETE go the same way, with length 0 when there is no body. A HEAD
  // ignores its body.
  if (method == "GET" && !body) {
    setOption(CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    setOption(CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST") setOption(CURLOPT_CUSTOMREQUEST, method.c_str());
    setOption(CURLOPT_POST, 1L);
    setOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->length() : 0));
    // Curl keeps this pointer without copying the bytes, hence body_. The explicit size above lets
    // the body contain zero bytes.
    setOption(CURLOPT_POSTFIELDS, body ? static_cast<const char*>(body->bytes()) : "");
  }
  for (const auto& [field, value] : request_->allHTTPHeaderFields()) {
    headerList_ = curl_->curl_slist_append(headerList_, (field + ": " + value).c_str());
  }
  headerList_ = curl_->curl_slist_append(headerList_, "Expect:");  // no waiting for "100 Continue"
  setOption(CURLOPT_HTTPHEADER, headerList_);

  setOption(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  setOption(CURLOPT_HEADERDATA, this);
  setOption(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  setOption(CURLOPT_WRITEDATA, this);
  // Curl runs this check once connected but before sending the request, so it judges the address
  // really reached and not the host name.
  if (request_->transportSecurity() == URLTransportSecurity::kLoopbackOnly) {
    setOption(CURLOPT_PREREQFUNCTION, &CurlTransfer::onConnected);
    setOption(CURLOPT_PREREQDATA, this);
  }
}

template <class Value>
void CurlTransfer::setOption(CURLoption option, Value value) const {
  curl_->curl_easy_setopt(easy_, option, value);
}

// The handle goes first because it still refers to the header list, which curl does not copy.
CurlTransfer::~CurlTransfer() {
  if (easy_) curl_->curl_easy_cleanup(easy_);
  if (headerList_) curl_->curl_slist_free_all(headerList_);
}

// Curl passes one whole header line per call. "Content-Type: text/html\r\n" is stored as
// Content-Type and text/html, a repeated field gets an entry each time, and a line without a colon
// is skipped. Returning less than the full length would abort the transfer.
size_t CurlTransfer::onHeader(char* bytes, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  std::string_view line(bytes, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->headers_.clear();  // a new response: an interim one or a redirect came before
  } else if (line == "\r\n" || line == "\n") {
    // 200 and 404 go out at once, an interim 103 does not, and a 302 is held back.
    long code = 0;
    transfer->curl_->curl_easy_getinfo(transfer->easy_, CURLINFO_RESPONSE_CODE, &code);
    // A redirect's head waits: curl follows it unless a body shows it is the answer.
    if (code >= 200 && (code < 300 || code >= 400)) transfer->deliverHeadOnce();
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    transfer->headers_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

// Delivers a head that onHeader() held back before its first bytes. The chunk that crosses the
// limit is not passed on: with a limit of 100 and two chunks of 60, the receiver gets 60 bytes.
size_t CurlTransfer::onBody(char* bytes, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  size_t length = size * count;
  transfer->deliverHeadOnce();
  transfer->received_ += static_cast<int64_t>(length);
  int64_t limit = transfer->request_->maximumResponseLength();
  if (limit > 0 && transfer->received_ > limit) {
    transfer->overLimit_ = true;
    return 0;  // curl stops with a write error
  }
  if (transfer->receiver_.data) transfer->receiver_.data(bytes, length);
  return length;
}

// A change in either counter restarts the silence, so a slow upload counts as activity. With a
// limit of 5 s and the last change at 12 s, a call at 16 s lets the transfer go on and one at 17 s
// stops it.
int CurlTransfer::onProgress(void* self, curl_off_t downloaded, curl_off_t, curl_off_t uploaded, curl_off_t) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  auto now = std::chrono::steady_clock::now();
  if (downloaded != transfer->downloaded_ || uploaded != transfer->uploaded_) {
    transfer->downloaded_ = downloaded;
    transfer->uploaded_ = uploaded;
    transfer->lastActivity_ = now;
    return 0;
  }
  if (std::chrono::duration<double>(now - transfer->lastActivity_).count() < transfer->idleLimit_) return 0;
  transfer->stalled_ = true;
  return 1;  // curl stops the transfer
}

// An unknown scheme is treated as cleartext. The flag preserves the reason, since curl itself
// reports only that a callback aborted.
int CurlTransfer::onConnected(void* self, char* primaryIP, char*, int, int) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  char* scheme = nullptr;
  transfer->curl_->curl_easy_getinfo(transfer->easy_, CURLINFO_SCHEME, &scheme);
  bool cleartext = !scheme || strcasecmp(scheme, "https") != 0;
  if (cleartext && !isLoopbackAddress(primaryIP)) {
    transfer->refusedCleartext_ = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

Ref<NSHTTPURLResponse> CurlTransfer::currentResponse() const {
  long code = 0;
  curl_off_t length = -1;
  char* effective = nullptr;
  curl_->curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  curl_->curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  curl_->curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
  Ref<NSURL> url = effective ? NSURL::URLWithString(effective) : nullptr;
  return makeRef<NSHTTPURLResponse>(url ? url : request_->URL(), static_cast<NSInteger>(code),
                                    length < 0 ? NSURLResponseUnknownLength : int64_t(length), headers_);
}

// Reached from the end of the head, from body chunks and from finish(); the first to come
// delivers, and the flag makes the rest do nothing.
void CurlTransfer::deliverHeadOnce() {
  if (headDelivered_) return;
  headDelivered_ = true;
  if (receiver_.response) receiver_.response(currentResponse());
}

Ref<NSError> CurlTransfer::perform() { return finish(curl_->curl_easy_perform(easy_)); }

// A 304 has no body and its code lies in the held-back range, so its head goes out here. A failure
// delivers no head.
Ref<NSError> CurlTransfer::finish(CURLcode result) {
  if (result == CURLE_OK) {
    deliverHeadOnce();
    return nullptr;
  }
  return errorFor(result);
}

// The flags must come first: a reply cut off by onBody() ends as a write error and a stall as a
// callback abort, and the switch would leave both as unknown.
Ref<NSError> CurlTransfer::errorFor(CURLcode result) const {
  if (overLimit_ || result == CURLE_FILESIZE_EXCEEDED) {
    return urlError(NSURLErrorDataLengthExceedsMaximum, "the reply is longer than allowed");
  }
  if (stalled_) return urlError(NSURLErrorTimedOut, "nothing moved for longer than the timeout");
  if (refusedCleartext_) {
    return urlError(NSURLErrorAppTransportSecurityRequiresSecureConnection,
                    "plain http is allowed only to this machine");
  }
  NSInteger code = NSURLErrorUnknown;
  switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL: code = NSURLErrorUnsupportedURL; break;
    case CURLE_URL_MALFORMAT: code = NSURLErrorBadURL; break;
    case CURLE_COULDNT_RESOLVE_HOST: code = NSURLErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: code = NSURLErrorCannotConnectToHost; break;
    case CURLE_OPERATION_TIMEDOUT: code = NSURLErrorTimedOut; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: code = NSURLErrorNetworkConnectionLost; break;
    case CURLE_TOO_MANY_REDIRECTS: code = NSURLErrorHTTPTooManyRedirects; break;
    case CURLE_WEIRD_SERVER_REPLY: code = NSURLErrorBadServerResponse; break;
    case CURLE_PEER_FAILED_VERIFICATION: code = NSURLErrorServerCertificateUntrusted; break;
    case CURLE_SSL_CONNECT_ERROR: code = NSURLErrorSecureConnectionFailed; break;
    default: break;
  }
  std::string reason = curl_->curl_easy_strerror(result);
  if (errorText_[0]) reason += std::string(": ") + errorText_;
  return urlError(code, reason);
}
