#pragma once
// For tests: a cpp-httplib server on 127.0.0.1 at a free port, on a thread of its own. Add routes
// to `http()`, then `start()`. With TLS it serves https with a self-signed certificate for
// 127.0.0.1 (loopback-tls-*.pem beside this file), which nothing trusts. Handlers that must stay silent wait in `waitUntilReleased()`,
// which the destructor ends before stopping the server. Header-only: only test programs that
// include it need the library and a thread.

#include <httplib.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class LoopbackHTTPServer {
 public:
  enum class Transport { kPlain, kTLS };
  static constexpr int kBacklog = 64;

  explicit LoopbackHTTPServer(Transport transport = Transport::kPlain)
      : tls_(transport == Transport::kTLS),
        server_(makeServer(tls_)) {
    // One request per connection: a worker waiting on a kept-alive connection would hold up stop().
    server_->set_keep_alive_max_count(1);
    server_->set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      listening_ = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    // The library listens with a backlog of 5: a burst of calls at once (live play's overlapping
    // calls) would lose the rest of its connections until curl retries them a second later.
    if (listening_ >= 0) ::listen(listening_, kBacklog);
  }
  ~LoopbackHTTPServer() {
    release();
    if (thread_.joinable()) {
      while (!server_->is_running()) std::this_thread::yield();  // stop() before the loop began is lost
      server_->stop();
      thread_.join();
    }
  }
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  httplib::Server& http() { return *server_; }
  // The socket already listens, so requests made before the loop runs wait in its backlog.
  void start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + path;
  }

  // Blocks a handler until the test ends (or `release`).
  void waitUntilReleased() {
    std::unique_lock<std::mutex> lock(mutex_);
    releasedSignal_.wait(lock, [this] { return released_; });
  }
  void release() {
    std::lock_guard<std::mutex> guard(mutex_);
    released_ = true;
    releasedSignal_.notify_all();
  }

 private:
  static std::unique_ptr<httplib::Server> makeServer(bool tls) {
    if (!tls) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(fixture("loopback-tls-cert.pem").c_str(),
                                                fixture("loopback-tls-key.pem").c_str());
  }
  static std::string fixture(const char* name) {
    const char* source = std::getenv("BOPBOP_SOURCE_DIR");
    std::filesystem::path folder = source ? std::filesystem::path(source) / "testing"
                                          : std::filesystem::path(__FILE__).parent_path();
    return (folder / name).string();
  }

  bool tls_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = -1;
  int listening_ = -1;  // the listening socket, as the library made it
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable releasedSignal_;
  bool released_ = false;
};
