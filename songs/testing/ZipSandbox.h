#pragma once
// For tests and the fuzz target: a fresh folder whose only entry is the extraction's destination
// "dest/", and the checks that an extraction kept inside it: nothing else beside it, every link
// below it resolving inside it, no file with setuid, setgid, sticky or group/other write.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class ZipSandbox {
 public:
  ZipSandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bopbop-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  ~ZipSandbox() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ZipSandbox(const ZipSandbox&) = delete;
  ZipSandbox& operator=(const ZipSandbox&) = delete;

  bool valid() const { return !root_.empty(); }
  const std::string& root() const { return root_; }
  std::string destination() const { return root_ + "/dest/"; }
  std::string path(const std::string& relative) const { return destination() + relative; }

  // What lies below the destination, relative to it; folders end with "/".
  std::set<std::string> made() const {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(destination(), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string name = it->path().lexically_relative(root_ + "/dest").string();
      if (it->is_directory() && !it->is_symlink()) name += "/";
      names.insert(name);
    }
    return names;
  }

  // Each way the extraction reached outside the destination, in words; empty when none did.
  std::vector<std::string> escapes() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.path().filename() != "dest") found.push_back("beside the destination: " + entry.path().string());
    }
    std::error_code error;
    if (!std::filesystem::exists(destination(), error)) return found;
    if (std::filesystem::is_symlink(root_ + "/dest")) found.push_back("the destination became a link");
    std::string inside = resolved(destination()) + "/";
    for (auto it = std::filesystem::recursive_directory_iterator(destination(), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      const std::string path = it->path().string();
      struct stat status{};
      if (::lstat(path.c_str(), &status) != 0) continue;
      if (S_ISLNK(status.st_mode)) {
        std::string target = resolved(path);
        if (target.empty() || (target + "/" != inside && !target.starts_with(inside))) {
          found.push_back("a link resolving outside: " + path);
        }
      } else if (status.st_mode & (S_ISUID | S_ISGID | S_ISVTX | S_IWGRP | S_IWOTH)) {
        found.push_back("a mode that should have been dropped: " + path);
      }
    }
    return found;
  }

 private:
  static std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
  }

  std::string root_;
};
