#pragma once
// For tests: a fresh folder that is the application home (BOPBOP_HOME) while the object lives,
// with the shared user defaults dropped on both sides so none leak between tests.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

class TemporaryHome {
 public:
  TemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bopbop-home-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    const char* previous = std::getenv("BOPBOP_HOME");
    hadPrevious_ = previous != nullptr;
    if (previous) previous_ = previous;
    NSUserDefaults::resetStandardUserDefaults();
    ::setenv("BOPBOP_HOME", path_.c_str(), 1);
  }
  ~TemporaryHome() {
    NSUserDefaults::resetStandardUserDefaults();
    if (hadPrevious_) {
      ::setenv("BOPBOP_HOME", previous_.c_str(), 1);
    } else {
      ::unsetenv("BOPBOP_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const noexcept { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};
