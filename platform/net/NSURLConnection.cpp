/*
 * Loads a request through the thread's run loop or, for the synchronous send, to its end on the
 * calling thread. In the first case curl's callbacks only queue events, and deliverEvents() hands
 * them to the delegate in order, so a delegate can cancel without destroying the transfer inside
 * its own callback. Finish, failure and cancel all pass through endLoading(), which gives up the
 * driver, the transfer and the delegate.
 */
#include "platform/net/NSURLConnection.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/URLLoadingDriver.h"
#include "platform/runtime/ClassBuilder.h"

NSURLConnection::~NSURLConnection() {
  if (driver_) driver_->remove(this);  // the easy handle leaves curl before it is cleaned up
}

Ref<NSURLConnection> NSURLConnection::connectionWithRequestDelegate(const Ref<NSURLRequest>& request,
                                                                    const id& delegate) {
  auto connection = makeRef<NSURLConnection>();
  connection->request_ = request;
  connection->delegate_ = delegate;
  connection->start();
  return connection;
}

void NSURLConnection::start() {
  state_ = State::kLoading;
  CurlTransfer::Receiver receiver;
  // The connection owns the transfer that holds these lambdas, so they capture plain `this`; a
  // counted reference would form a cycle.
  receiver.response = [this](Ref<NSHTTPURLResponse> response) {
    queue({Event::Kind::kResponse, std::move(response), {}, nullptr});
  };
  receiver.data = [this](const char* bytes, size_t length) {
    // Chunks that arrive in one turn of curl go to the delegate as one.
    if (!events_.empty() && events_.back().kind == Event::Kind::kData) {
      events_.back().bytes.insert(events_.back().bytes.end(), bytes, bytes + length);
      return;
    }
    queue({Event::Kind::kData, nullptr, std::vector<uint8_t>(bytes, bytes + length), nullptr});
  };
  transfer_ = std::make_unique<CurlTransfer>(request_, std::move(receiver));
  if (Ref<NSError> refusal = transfer_->refusal()) {
    // Reported through the run loop, so the caller already has the connection when its delegate
    // hears of the refusal. The block keeps the connection alive, and a cancel made meanwhile
    // leaves nothing to report.
    Ref<NSURLConnection> self(this);
    NSRunLoop::currentRunLoop()->performBlock([self, refusal] {
      if (!self->isLoading()) return;
      self->events_.push_back({Event::Kind::kFail, nullptr, {}, refusal});
      self->deliverEvents();
    });
    return;
  }
  // library() dereferences a pointer that a refused transfer may not have, so the refusal must be
  // ruled out first.
  driver_ = URLLoadingDriver::forCurrentThread(transfer_->library());
  driver_->add(this);
}

void NSURLConnection::queue(Event event) {
  events_.push_back(std::move(event));
  if (driver_) driver_->markPending(this);
}

// The end is queued behind waiting body chunks, so the delegate gets those first.
void NSURLConnection::transferEnded(Ref<NSError> error) {
  if (error) {
    queue({Event::Kind::kFail, nullptr, {}, std::move(error)});
  } else {
    queue({Event::Kind::kFinish, nullptr, {}, nullptr});
  }
}

void NSURLConnection::deliverEvents() {
  // A callback may drop the last outside reference, so `self` holds the object until the loop
  // ends. The state is tested again before each event, which lets a cancel in one callback stop
  // the rest.
  Ref<NSURLConnection> self(this);
  while (state_ == State::kLoading && !events_.empty()) {
    // Moved out of the queue because a cancel during the callback clears events_, while the
    // delegate still uses this response or data.
    Event event = std::move(events_.front());
    events_.pop_front();
    id delegate = delegate_;  // kept through the callback, even when it cancels
    auto* told = dynamic_cast<NSURLConnectionDelegate*>(delegate.get());
    switch (event.kind) {
      case Event::Kind::kResponse:
        if (told) told->connectionDidReceiveResponse(this, event.response.get());
        break;
      case Event::Kind::kData: {
        auto chunk = makeRef<NSData>(std::move(event.bytes));
        if (told) told->connectionDidReceiveData(this, chunk.get());
        break;
      }
      case Event::Kind::kFinish:
        // Ended before the delegate is told, so a cancel from that callback does nothing.
        endLoading();
        if (told) told->connectionDidFinishLoading(this);
        break;
      case Event::Kind::kFail:
        endLoading();
        if (told) told->connectionDidFailWithError(this, event.error.get());
        break;
    }
  }
}

void NSURLConnection::endLoading() {
  state_ = State::kEnded;
  events_.clear();
  if (driver_) {
    driver_->remove(this);
    driver_ = nullptr;
  }
  transfer_.reset();
  // Released last, so a delegate destroyed by this finds the connection already ended.
  id released = std::move(delegate_);  // the caller keeps its own reference through a callback
}

void NSURLConnection::cancel() {
  if (state_ != State::kLoading) return;
  Ref<NSURLConnection> self(this);
  endLoading();
}

Ref<NSData> NSURLConnection::sendSynchronousRequestReturningResponseError(const Ref<NSURLRequest>& request,
                                                                         Ref<NSHTTPURLResponse>* response,
                                                                         Ref<NSError>* error) {
  // These locals are declared before `transfer`, so they outlive the lambdas that refer to them. A
  // failure returns nil even if part of the body came, though *response still gets a head that
  // arrived. A status such as 404 is no failure: its body is returned.
  auto body = NSMutableData::data();
  Ref<NSHTTPURLResponse> head;
  CurlTransfer::Receiver receiver;
  receiver.response = [&](Ref<NSHTTPURLResponse> received) { head = std::move(received); };
  receiver.data = [&](const char* bytes, size_t length) { body->appendBytes(bytes, length); };
  CurlTransfer transfer(request, std::move(receiver));
  Ref<NSError> failure = transfer.refusal();
  if (!failure) failure = transfer.perform();
  if (response) *response = head;
  if (error) *error = failure;
  return failure ? nullptr : Ref<NSData>(body);
}

BOPBOP_REGISTER(NSURLConnection) { cls.method<&NSURLConnection::cancel>("cancel"); }
