/*
 * Downloads one URL to a file and reports the outcome through a callback. A fetch starts a request
 * that notes the HTTP status, writes the body when loading ends, and passes success, failure and
 * cancellation through the same finishing step.
 */
#include "app/shell/BBHShellServicesStandIn.h"

#include "net/Networking/Backend/HTTPRequest.h"
#include "platform/foundation/FileData.h"
#include "platform/net/NSHTTPURLResponse.h"

namespace {

// A request that remembers whether the server answered with success: an error page is no file.
class CheckedRequest : public HTTPRequest {
 public:
  using HTTPRequest::HTTPRequest;
  void connectionDidReceiveResponse(NSURLConnection* connection, NSHTTPURLResponse* response) override {
    // 204 counts as success, while 304, 404 or a null response does not.
    succeeded_ = response && response->statusCode() >= 200 && response->statusCode() < 300;
    HTTPRequest::connectionDidReceiveResponse(connection, response);
  }
  bool succeeded() const noexcept { return succeeded_; }

 private:
  bool succeeded_ = false;
};

// One fetch: the body goes to the file once the whole of it has come.
class FileFetch : public NSObject, public HTTPRequestDelegate {
 public:
  FileFetch(std::string path, std::function<void(bool)> finished)
      : path_(std::move(path)), finished_(std::move(finished)) {}

  void start(const Ref<NSURL>& url) {
    request_ = makeRef<CheckedRequest>(url);
    request_->setDelegate(id(this));
    request_->startRequest();
  }
  void cancel() {
    if (const Ref<CheckedRequest> request = std::move(request_)) request->cancelRequest();
    finish(true);
  }

  void httpRequestDidFinishLoading(HTTPRequest* request) override {
    request_ = nullptr;
    const auto* checked = dynamic_cast<CheckedRequest*>(request);
    // Failure means any of these: a bad status, a request of another type, or a file that could
    // not be written. The order keeps an error page from being written over the path.
    finish(!checked || !checked->succeeded() || !FileData::writeDataToFile(request->data(), path_, true));
  }
  void httpRequestDidFailWithError(HTTPRequest*, NSError*) override {
    request_ = nullptr;
    finish(true);
  }

 private:
  void finish(bool failed) {
    if (const auto finished = std::move(finished_)) finished(failed);
    // A moved-from std::function has no specified state, so it is emptied explicitly; cancelling
    // after the end then reports nothing more.
    finished_ = nullptr;
  }

  std::string path_;
  std::function<void(bool)> finished_;
  Ref<CheckedRequest> request_;
};

}  // namespace

std::function<void()> BBHShellServicesStandIn::downloadURLTo(const Ref<NSString>& url, const std::string& path,
                                                             std::function<void(bool failed)> finished) {
  const Ref<NSURL> address = url ? NSURL::URLWithString(url->utf8()) : nullptr;
  auto fetch = makeRef<FileFetch>(path, std::move(finished));
  if (!address) {
    // No request exists yet, so this only reports failure, and does so before downloadURLTo
    // returns.
    fetch->cancel();
    return [] {};
  }
  fetch->start(address);
  // The closure shares ownership of the fetch, so cancelling stays valid for as long as the caller
  // keeps it.
  return [fetch] { fetch->cancel(); };
}
