#pragma once
// The curl multi handle of one thread's run loop: a FileDescriptorSource per socket curl watches,
// curl's timer as a timerfd source, and a Clock::Hold while any transfer is in flight (so a
// virtual clock waits for the network instead of jumping ahead of it).
//
// Internal to platform/net; NSURLConnection is its only user.

#include <curl/curl.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileDescriptorSource.h"
#include "platform/runtime/NSObject.h"

struct CurlLibrary;
class NSRunLoop;
class NSURLConnection;

class URLLoadingDriver : public NSObject {
 public:
  // The driver of the current thread's run loop, made anew when that loop was replaced.
  static Ref<URLLoadingDriver> forCurrentThread(const CurlLibrary& curl);

  URLLoadingDriver(const CurlLibrary& curl, const Ref<NSRunLoop>& loop);
  ~URLLoadingDriver() override;

  void add(NSURLConnection* connection);
  // Takes the connection's handle out of curl; safe whenever curl is not running.
  void remove(NSURLConnection* connection);
  // The connection has something to deliver once curl returns.
  void markPending(NSURLConnection* connection);

 private:
  static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
  static int onTimer(CURLM* multi, long timeoutMilliseconds, void* self);
  void act(curl_socket_t socket, int events);  // runs curl, then hands on what it reported
  void collectEnded();
  void deliverPending();
  void abandon();  // the loop went away: end everything silently

  const CurlLibrary& curl_;
  Weak<NSRunLoop> loop_;
  CURLM* multi_ = nullptr;
  int timerFd_ = -1;
  Ref<FileDescriptorSource> timerSource_;
  std::map<curl_socket_t, Ref<FileDescriptorSource>> sockets_;
  std::vector<Ref<NSURLConnection>> active_;
  std::vector<Ref<NSURLConnection>> pending_;
  std::optional<Clock::Hold> hold_;
  int depth_ = 0;  // nesting of curl calls; delivery waits for the outermost
};
