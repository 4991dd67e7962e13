#pragma once
// Small files the game tests lay out in their temporary homes.

#include <filesystem>
#include <fstream>
#include <string>

// An Info.plist with nothing in it: a theme folder that names no parent.
inline constexpr char kEmptyInfo[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";

// Writes `text` to `path`, making its folders first.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
