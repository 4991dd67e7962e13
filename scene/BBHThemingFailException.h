#pragma once
// The one exception of the system: theme data that cannot be used (a malformed custom curve
// point). Whoever runs theme settings catches it where the script or the game's setup calls in,
// logs its reason and goes on without the thing that failed; it never crosses a C callback.

#include <stdexcept>
#include <string>

class BBHThemingFailException : public std::runtime_error {
 public:
  explicit BBHThemingFailException(const std::string& reason) : std::runtime_error(reason) {}
  static constexpr const char* name() { return "BBHThemingFailException"; }
  const char* reason() const noexcept { return what(); }
};
