/*
 * Connects curl's multi interface to a thread's run loop. Curl names the sockets and the timeout
 * it waits for through onSocket and onTimer, which turn them into run loop sources. When one
 * fires, act() lets curl work, collects the transfers that ended and only then lets connections
 * call their delegates. Connections enter through add() and leave through remove(), and active_
 * keeps them alive in between.
 */
#include "platform/net/URLLoadingDriver.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NSURLConnection.h"

namespace {

int curlEventsOf(unsigned events) {
  int mask = 0;
  if (events & FileDescriptorSource::kReadable) mask |= CURL_CSELECT_IN;
  if (events & FileDescriptorSource::kWritable) mask |= CURL_CSELECT_OUT;
  if (events & FileDescriptorSource::kError) mask |= CURL_CSELECT_ERR;
  return mask;
}

}  // namespace

Ref<URLLoadingDriver> URLLoadingDriver::forCurrentThread(const CurlLibrary& curl) {
  thread_local Ref<URLLoadingDriver> driver;
  Ref<NSRunLoop> loop = NSRunLoop::currentRunLoop();
  // A thread whose run loop has been replaced needs a new driver, as the old sources sit on the
  // old loop. Transfers still running there are cancelled.
  if (!driver || driver->loop_.lock() != loop) {
    if (driver) driver->abandon();
    driver = makeRef<URLLoadingDriver>(curl, loop);
  }
  return driver;
}

URLLoadingDriver::URLLoadingDriver(const CurlLibrary& curl, const Ref<NSRunLoop>& loop) : curl_(curl), loop_(loop) {
  multi_ = curl_.curl_multi_init();
  curl_.curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &URLLoadingDriver::onSocket);
  // Curl keeps this raw pointer for both callbacks, so the multi handle must be cleaned up before
  // the driver is gone.
  curl_.curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_.curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &URLLoadingDriver::onTimer);
  curl_.curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  timerSource_ = makeRef<FileDescriptorSource>(timerFd_, FileDescriptorSource::kReadable,
                                               [this](FileDescriptorSource*, unsigned) {
                                                 uint64_t expirations = 0;
                                                 // Reading resets the expiration count; until then
                                                 // the descriptor stays readable and would keep
                                                 // waking the loop. The descriptor does not block, so
                                                 // a read with nothing to fetch returns at once.
                                                 [[maybe_unused]] ssize_t got = read(timerFd_, &expirations, sizeof expirations);
                                                 act(CURL_SOCKET_TIMEOUT, 0);
                                               });
}

// The order matters: transfers leave the multi handle before it is cleaned up, and the socket
// table and timer descriptor outlast the cleanup because curl's callbacks use them.
URLLoadingDriver::~URLLoadingDriver() {
  abandon();
  curl_.curl_multi_cleanup(multi_);  // may still report sockets of cached connections going
  for (auto& [socket, source] : sockets_) source->invalidate();
  timerSource_->invalidate();
  if (timerFd_ >= 0) close(timerFd_);
}

void URLLoadingDriver::abandon() {
  // Walks a copy, since remove() erases from active_.
  std::vector<Ref<NSURLConnection>> loading = active_;
  for (const auto& connection : loading) connection->cancel();
  pending_.clear();
}

void URLLoadingDriver::add(NSURLConnection* connection) {
  Ref<NSRunLoop> loop = loop_.lock();
  // The first transfer takes the clock hold and puts the timer on the loop; remove() undoes both
  // with the last one, so an idle driver leaves the timer off the loop.
  if (active_.empty()) {
    hold_.emplace(Clock::shared());
    if (loop) loop->addSourceForMode(timerSource_, NSRunLoopCommonModes);
  }
  active_.emplace_back(connection);
  CURL* easy = connection->transfer_->easyHandle();
  // A bare pointer that collectEnded turns back into the connection. It stays valid because
  // active_ holds a reference for as long as the handle is in the multi.
  curl_.curl_easy_setopt(easy, CURLOPT_PRIVATE, connection);
  // Adding makes curl ask for an immediate timeout through onTimer, so the transfer gets going
  // from the run loop and not inside this call.
  curl_.curl_multi_add_handle(multi_, easy);
}

void URLLoadingDriver::remove(NSURLConnection* connection) {
  auto found = std::find_if(active_.begin(), active_.end(), [&](const auto& each) { return each.get() == connection; });
  // A connection that is not active is ignored, so removing it twice does no harm.
  if (found == active_.end()) return;
  Ref<NSURLConnection> keep = std::move(*found);  // erasing must not end the connection's life here
  active_.erase(found);
  curl_.curl_multi_remove_handle(multi_, connection->transfer_->easyHandle());
  if (active_.empty()) {
    // An all-zero time disarms the timer.
    itimerspec off{};
    timerfd_settime(timerFd_, 0, &off, nullptr);
    if (Ref<NSRunLoop> loop = loop_.lock()) loop->removeSourceForMode(timerSource_.get(), NSRunLoopCommonModes);
    hold_.reset();
  }
}

void URLLoadingDriver::markPending(NSURLConnection* connection) {
  // One entry is enough, as the events themselves wait in the connection's own queue.
  if (std::none_of(pending_.begin(), pending_.end(), [&](const auto& each) { return each.get() == connection; })) {
    pending_.emplace_back(connection);
  }
}

int URLLoadingDriver::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto* driver = static_cast<URLLoadingDriver*>(self);
  auto found = driver->sockets_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    // The descriptor number may be reused once curl closes the socket, so the old source must not
    // linger under it.
    if (found != driver->sockets_.end()) {
      found->second->invalidate();
      driver->sockets_.erase(found);
    }
    return 0;
  }
  unsigned interest = ((what & CURL_POLL_IN) ? FileDescriptorSource::kReadable : 0u) |
                      ((what & CURL_POLL_OUT) ? FileDescriptorSource::kWritable : 0u);
  if (found != driver->sockets_.end()) {
    found->second->setInterest(interest);
    return 0;
  }
  auto source = makeRef<FileDescriptorSource>(socket, interest, [driver, socket](FileDescriptorSource*, unsigned events) {
    driver->act(socket, curlEventsOf(events));
  });
  driver->sockets_.emplace(socket, source);
  if (Ref<NSRunLoop> loop = driver->loop_.lock()) loop->addSourceForMode(source, NSRunLoopCommonModes);
  return 0;
}

int URLLoadingDriver::onTimer(CURLM*, long timeoutMilliseconds, void* self) {
  auto* driver = static_cast<URLLoadingDriver*>(self);
  itimerspec when{};
  // A negative timeout means no timer: the time stays zero, which disarms it. Otherwise 2500 ms
  // becomes 2 s and 500000000 ns.
  if (timeoutMilliseconds >= 0) {
    // Zero would disarm the timer: "at once" is the next nanosecond.
    long nanoseconds = timeoutMilliseconds == 0 ? 1 : (timeoutMilliseconds % 1000) * 1000000L;
    when.it_value = {static_cast<time_t>(timeoutMilliseconds / 1000), nanoseconds};
  }
  timerfd_settime(driver->timerFd_, 0, &when, nullptr);
  return 0;
}

void URLLoadingDriver::act(curl_socket_t socket, int events) {
  // Delegates run below and may cause this driver to be replaced and released; the extra reference
  // keeps it alive until the call is done.
  Ref<URLLoadingDriver> self(this);
  int running = 0;
  // Curl must have returned before any delegate runs, because a delegate may cancel or start a
  // connection, and curl refuses such calls from inside its own callbacks.
  curl_.curl_multi_socket_action(multi_, socket, events, &running);
  collectEnded();
  deliverPending();
}

void URLLoadingDriver::collectEnded() {
  int left = 0;
  while (CURLMsg* message = curl_.curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Copied out because the message does not survive taking the handle out of the multi, which
    // remove() does below.
    CURLcode result = message->data.result;
    NSURLConnection* raw = nullptr;
    curl_.curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
    // Takes its own reference: remove() gives up the one in active_, and transferEnded still needs
    // the connection.
    Ref<NSURLConnection> connection(raw);
    Ref<NSError> error = connection->transfer_->finish(result);
    remove(connection.get());
    connection->transferEnded(std::move(error));
  }
}

void URLLoadingDriver::deliverPending() {
  // The list is emptied before delivery, so a connection marked meanwhile goes into a fresh list
  // without disturbing this loop. The references here also keep a connection alive if its delegate
  // lets go of it.
  std::vector<Ref<NSURLConnection>> ready = std::exchange(pending_, {});
  for (const auto& connection : ready) connection->deliverEvents();
}
