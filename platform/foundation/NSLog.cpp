/*
 * Writes log messages to standard error, or hands them to the innermost live NSLogCapture.
 * Captures form a stack: each one remembers the capture it replaced and puts it back when
 * destroyed, so they must be destroyed in reverse order of creation. The log mutex guards the
 * choice of destination and is held during the write, which keeps lines from different threads
 * whole. Each capture guards its own lines with a second mutex.
 */
#include "platform/foundation/NSLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/foundation/CurrentTime.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/runtime/RuntimeHooks.h"

namespace {

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

NSLogCapture* activeCapture = nullptr;  // guarded by logMutex()

std::string timestamp() {
  double now = currentTimeIntervalSinceReferenceDate() + NSTimeIntervalSince1970;
  auto seconds = static_cast<std::time_t>(std::floor(now));
  // Flooring first makes the fraction non-negative: 12.3456 gives second 12 and 345 milliseconds.
  // The cap keeps the field at three digits.
  int millis = std::min(999, static_cast<int>((now - double(seconds)) * 1000));
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char full[64];
  std::snprintf(full, sizeof full, "%s.%03d", text, int(millis));
  return full;
}

// The runtime's own messages (unknown keys, missing methods) reach the same log.
[[maybe_unused]] const bool installed = (runtime_detail::installLog(&NSLogMessage), true);

}  // namespace

void NSLogMessage(const std::string& message) {
  std::lock_guard<std::mutex> guard(logMutex());
  if (activeCapture) {
    // receive() takes the capture's mutex while the log mutex is held, so code holding a capture's
    // mutex must not log.
    activeCapture->receive(message);
    return;
  }
  std::string line =
      timestamp() + " bopbop[" + std::to_string(getpid()) + ":" + std::to_string(syscall(SYS_gettid)) + "] " + message;
  // A message that already ends in a newline does not get a second one.
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

NSLogCapture::NSLogCapture() {
  std::lock_guard<std::mutex> guard(logMutex());
  outer_ = activeCapture;
  activeCapture = this;
}

NSLogCapture::~NSLogCapture() {
  std::lock_guard<std::mutex> guard(logMutex());
  activeCapture = outer_;
}

void NSLogCapture::receive(const std::string& message) {
  std::lock_guard<std::mutex> guard(mutex_);
  lines_.push_back(message);
}

std::vector<std::string> NSLogCapture::lines() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // Returns a copy made under the lock, so the caller can read it while other threads log.
  return lines_;
}

bool NSLogCapture::contains(const std::string& text) const {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const std::string& line : lines_) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void NSLogCapture::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  lines_.clear();
}
