/*
 * Moves whole files between disk and byte vectors in binary mode; a failed read gives nullopt and
 * a failed write gives false.
 */
#include "platform/graphics/ImageFile.h"

#include <fstream>
#include <iterator>

std::optional<std::vector<uint8_t>> readImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Refused before the file is opened, so an encoder's empty failure result does not truncate an
  // existing file.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the state returned below.
  out.close();
  return bool(out);
}
