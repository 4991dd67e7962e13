/*
 * Gathers a reply in receivedData_ and turns the connection's callbacks into the subclass hooks. A
 * connection that finishes calls its hook before endConnection() drops the buffer, so the hook can
 * read the body, even for a status of 400 or more. After a transport failure or cancel() the
 * buffer is already gone when the hook runs.
 */
#include "net/Networking/Images/WebRequest.h"

#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/net/NSURLRequest.h"
#include "platform/runtime/ClassBuilder.h"

void WebRequest::fetch() {
  if (connection_ || !url_) return;
  if (url_->isFileURL()) {
    Ref<NSData> bytes = FileData::dataWithContentsOfFile(url_->path()->utf8());
    receivedData_ = NSMutableData::data();
    // An unreadable file leaves the buffer empty, and the fetch still completes.
    if (bytes) receivedData_->appendBytes(bytes->bytes(), bytes->length());
    // Keeps the request alive until the delayed call has run.
    Ref<WebRequest> self(this);
    NSDelayedPerforming::performAfterDelay(self, Selector("fetchComplete"), nullptr, 0, [self] { self->fetchComplete(); });
    return;
  }
  auto request =
      NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url_, NSURLRequestUseProtocolCachePolicy, kTimeoutInterval);
  request->setMaximumResponseLength(ServiceSettings::maximumReplyLength());  // the whole body is held in memory
  receivedData_ = NSMutableData::data();
  connection_ = NSURLConnection::connectionWithRequestDelegate(request, id(this));
}

void WebRequest::cancel() {
  if (!connection_) return;
  endConnection();
  fetchCancelled();
}

void WebRequest::connectionDidReceiveResponse(NSURLConnection*, NSHTTPURLResponse* response) {
  // A connection can deliver more than one response; each starts the body afresh.
  if (receivedData_) receivedData_->setLength(0);
  statusCode_ = static_cast<int32_t>(response->statusCode());
}

void WebRequest::connectionDidReceiveData(NSURLConnection*, NSData* data) {
  if (receivedData_) receivedData_->appendBytes(data->bytes(), data->length());
}

void WebRequest::connectionDidFinishLoading(NSURLConnection*) {
  // A hook may release the last outside reference, and members are still used after it.
  Ref<WebRequest> self(this);
  if (statusCode_ < 400) {
    fetchComplete();
  } else {
    Ref<NSError> error = makeRef<NSError>("HTTP"_ns, statusCode_, nullptr);
    fetchFailed(error.get());
  }
  endConnection();
}

void WebRequest::connectionDidFailWithError(NSURLConnection*, NSError* error) {
  Ref<WebRequest> self(this);
  endConnection();
  err_ = Ref<NSError>(error);
  fetchFailed(error);
}

void WebRequest::endConnection() {
  // Moved out first, so isFetching() is already false while the connection is being cancelled.
  Ref<NSURLConnection> connection = std::move(connection_);
  if (connection) connection->cancel();
  receivedData_ = nullptr;
}

BOPBOP_REGISTER(WebRequest) {
  cls.method<&WebRequest::fetch>("fetch");
  cls.method<&WebRequest::cancel>("cancel");
}
