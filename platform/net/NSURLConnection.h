#pragma once
// Loading one URL request: asynchronously on the run loop of the thread that starts it, telling a
// delegate the reply's head, its body in chunks and the end (finish or failure); or synchronously,
// blocking the caller.
//
// A body shorter than the length the server announced is a failure. A cancelled connection
// reports nothing more; `cancel` is safe at any time, also inside the delegate's own callbacks
// and after the end. Callbacks never run inside curl: the driver collects what curl reports and
// hands it on once curl has returned.

#include <deque>
#include <memory>

#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLRequest.h"
#include "platform/runtime/NSObject.h"

class CurlTransfer;
class NSData;
class NSError;
class NSURLConnection;
class URLLoadingDriver;

// What a connection's delegate object implements (each operation has an empty default).
class NSURLConnectionDelegate {
 public:
  virtual ~NSURLConnectionDelegate() = default;
  virtual void connectionDidReceiveResponse(NSURLConnection*, NSHTTPURLResponse*) {}
  virtual void connectionDidReceiveData(NSURLConnection*, NSData*) {}
  virtual void connectionDidFinishLoading(NSURLConnection*) {}
  virtual void connectionDidFailWithError(NSURLConnection*, NSError*) {}
};

class NSURLConnection : public NSObject {
  BOPBOP_CLASS(NSURLConnection, NSObject)

  NSURLConnection() = default;
  ~NSURLConnection() override;

  // Starts at once. The delegate (an object implementing NSURLConnectionDelegate) is kept until
  // the connection ends or is cancelled. A request that cannot be sent fails on the next turn.
  static Ref<NSURLConnection> connectionWithRequestDelegate(const Ref<NSURLRequest>& request, const id& delegate);

  void cancel();
  bool isLoading() const noexcept { return state_ == State::kLoading; }

  // Blocks until the end. Nil with `error` filled on failure; `response` receives the head when
  // one came. The request's timeout and reply limit hold here too.
  static Ref<NSData> sendSynchronousRequestReturningResponseError(const Ref<NSURLRequest>& request,
                                                                  Ref<NSHTTPURLResponse>* response,
                                                                  Ref<NSError>* error);

 private:
  friend class URLLoadingDriver;

  enum class State { kIdle, kLoading, kEnded };
  struct Event {
    enum class Kind { kResponse, kData, kFinish, kFail } kind;
    Ref<NSHTTPURLResponse> response;
    std::vector<uint8_t> bytes;
    Ref<NSError> error;
  };

  void start();
  void queue(Event event);          // from the driver, while loading
  void transferEnded(Ref<NSError> error);
  void deliverEvents();             // from the driver, outside curl
  void endLoading();

  Ref<NSURLRequest> request_;
  id delegate_;
  State state_ = State::kIdle;
  std::unique_ptr<CurlTransfer> transfer_;
  Ref<URLLoadingDriver> driver_;
  std::deque<Event> events_;
};
