/*
 * Turns a list of ZipTestEntry values into an archive on disk, or into its bytes by way of a
 * scratch file that is read back and deleted. The small builders fill in the external attributes
 * that tell files, links and folders apart. Names are passed on unchecked, so "../x" or two
 * entries for one path can be written.
 */
#pragma once
// For tests and benchmarks: zip archives written entry by entry with minizip's writer, with the
// raw external attributes, encryption and compression level that hostile archives need.

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ZipTestEntry {
  std::string name;
  std::string data;
  // The Unix mode sits in the upper 16 bits, MS-DOS attributes in the low ones.
  uint32_t externalAttributes = 0100644u << 16;
  bool encrypted = false;
  int level = Z_DEFAULT_COMPRESSION;
};

inline ZipTestEntry fileEntry(std::string name, std::string data, uint32_t mode = 0100644) {
  return {std::move(name), std::move(data), mode << 16};
}
inline ZipTestEntry linkEntry(std::string name, std::string target) {
  // A zip stores a link's target as the entry's data; the type bits 0120000 mark it as a link.
  return {std::move(name), std::move(target), 0120777u << 16};
}
inline ZipTestEntry folderEntry(std::string name) { return {std::move(name), "", 040755u << 16}; }
// As archivers on MS-DOS write folders: the directory attribute and no Unix mode.
inline ZipTestEntry dosFolderEntry(std::string name) { return {std::move(name), "", 0x10}; }

inline bool writeZipArchive(const std::string& path, const std::vector<ZipTestEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 12, 1, 0, 2020};
    info.external_fa = entry.externalAttributes;
    const auto* bytes = reinterpret_cast<const Bytef*>(entry.data.data());
    // Zip's traditional encryption puts part of the checksum ahead of the data, so it has to be
    // known before the entry is opened.
    uLong crc = crc32(0, bytes, uInt(entry.data.size()));
    ok = ok && zipOpenNewFileInZip3_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       entry.level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       entry.encrypted ? "secret" : nullptr, crc, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose comes first in the condition so that the handle is released even after an entry
  // failed.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::string text = readFileText(path);
  return {text.begin(), text.end()};
}

// The archive's bytes, written through a scratch file beside `scratchPath`.
inline std::vector<uint8_t> zipArchiveBytes(const std::string& scratchPath, const std::vector<ZipTestEntry>& entries) {
  // Empty bytes mean failure: even an archive without entries has its end record.
  if (!writeZipArchive(scratchPath, entries)) return {};
  std::vector<uint8_t> bytes = readFileBytes(scratchPath);
  std::remove(scratchPath.c_str());
  return bytes;
}
