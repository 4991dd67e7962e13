/*
 * Starts a connection on construction, gathers the reply in memory and writes it to the target
 * path once it is whole. The connection calls back with a response, then with chunks, then with an
 * end or an error. A bad status, a connection error and a failed write all meet in fail(), and
 * success and failure alike set their flags before reportEnd() sends the selector, because the
 * delegate reads them during that call. Cancelling drops the connection and sends nothing.
 */
#include "net/Networking/Downloader.h"

#include <algorithm>

#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/SelectorCall.h"
#include "platform/net/URLErrors.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// Keeps a length within int32_t: an unknown length of -1 becomes 0, and 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative count.
int32_t byteCount(int64_t bytes) { return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX)); }

}  // namespace

Downloader::Downloader(Ref<NSString> url, std::string file, const id& delegate, Selector selector)
    : url_(std::move(url)), file_(std::move(file)), data_(NSMutableData::data()), delegate_(delegate),
      selector_(selector) {
  nsurl_ = url_ ? NSURL::URLWithString(textOf(url_)) : nullptr;
  auto request = NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(
      nsurl_, NSURLRequestUseProtocolCachePolicy, ServiceSettings::transferIdleTimeout());
  request->setMaximumResponseLength(ServiceSettings::maximumDownloadLength());
  // A URL that cannot be loaded fails on the next turn, so the owner holds the downloader first.
  conn_ = NSURLConnection::connectionWithRequestDelegate(request, id(this));
}

Downloader::~Downloader() {
  // conn_ is null after an end or a cancel, so this stops only a transfer that is still running.
  if (conn_) conn_->cancel();
}

Ref<Downloader> Downloader::downloadURLToDelegateSelector(const Ref<NSString>& url, const std::string& file,
                                                          const id& delegate, Selector selector) {
  return makeRef<Downloader>(url, file, delegate, selector);
}

float Downloader::getProgress() const {
  // Stays 0 while the length is unknown, which also avoids a division by zero; 5,000 of 20,000
  // bytes give 0.25.
  return expectedBytes_ > 0 ? static_cast<float>(loadedBytes_) / static_cast<float>(expectedBytes_) : 0.0f;
}

void Downloader::cancel() {
  // conn_ is emptied before the call, so a second cancel or the destructor finds nothing left to
  // stop.
  if (Ref<NSURLConnection> connection = std::move(conn_)) connection->cancel();
}

void Downloader::connectionDidReceiveResponse(NSURLConnection* connection, NSHTTPURLResponse* response) {
  // An error page is not the file: saved, it would install as a broken package.
  if (response->statusCode() < 200 || response->statusCode() > 299) {
    // Stopped before the failure is reported, so that the error page's body and end do not follow
    // it.
    connection->cancel();
    fail(errorWithDescription(NSURLErrorDomain, NSURLErrorBadServerResponse,
                              "the server answered " + std::to_string(response->statusCode())));
    return;
  }
  expectedBytes_ = byteCount(response->expectedContentLength());
}

void Downloader::connectionDidReceiveData(NSURLConnection*, NSData* chunk) {
  data_->appendBytes(chunk->bytes(), chunk->length());
  loadedBytes_ = byteCount(static_cast<int64_t>(data_->length()));
}

void Downloader::connectionDidFinishLoading(NSURLConnection*) {
  conn_ = nullptr;
  Ref<NSData> body = std::move(data_);
  if (!file_.empty()) {
    auto files = NSFileManager::defaultManager();
    // An earlier file at the path goes first, so after a failed write neither the old file nor a
    // part of the new one can be taken for the download.
    files->removeItemAtPathError(file_);
    Ref<NSError> error;
    if (!FileData::writeDataToFile(body, file_, false, &error)) {
      files->removeItemAtPathError(file_);  // a short file must not pass for the download
      fail(error);
      return;
    }
  }
  finished_ = true;
  reportEnd(body);
}

void Downloader::connectionDidFailWithError(NSURLConnection*, NSError* error) {
  conn_ = nullptr;
  fail(Ref<NSError>(error));
}

void Downloader::fail(Ref<NSError> error) {
  conn_ = nullptr;
  data_ = nullptr;
  error_ = std::move(error);
  failed_ = true;
  finished_ = true;
  reportEnd(nullptr);
}

// The body is ignored here and the selector goes out without an object; an override can pass the
// bytes on through tellDelegate().
void Downloader::reportEnd(const Ref<NSData>&) { tellDelegate(nullptr); }

void Downloader::tellDelegate(const id& object) {
  Ref<Downloader> self(this);  // the delegate may let go of this downloader in the call
  // The delegate is held weakly: if it is gone, the end goes unreported and only the flags tell of
  // it.
  id delegate = delegate_.lock();
  if (delegate && selector_ && delegate->respondsToSelector(selector_)) {
    sendSelectorWithOptionalObject(delegate.get(), selector_, object);
  }
}

BOPBOP_REGISTER(Downloader) {
  cls.method<&Downloader::finished>("finished");
  cls.method<&Downloader::failed>("failed");
  cls.method<&Downloader::expectedBytes>("expectedBytes");
  cls.method<&Downloader::loadedBytes>("loadedBytes");
  cls.method<&Downloader::getProgress>("getProgress");
  cls.method<&Downloader::cancel>("cancel");
}
