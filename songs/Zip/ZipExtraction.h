#pragma once
// Zip extraction over minizip's reader, for downloaded song packages. Archives come from outside,
// so each entry is checked before anything is written:
//   - names: at most 1023 bytes (longer ones fail, never cut), no absolute path, no ".." part,
//     and destination + name within 1023 bytes;
//   - folders on an entry's path are walked one by one with openat and O_NOFOLLOW, and files and
//     links are made with O_EXCL / symlinkat, so nothing is written through a link and a second
//     entry for one path fails;
//   - links: the target may not be absolute nor climb out of the destination as text, and once
//     every entry is out each link made must resolve (realpath) inside the destination; links
//     that do not are removed and the extraction fails;
//   - data: encrypted entries, CRC mismatches and data shorter or longer than the entry says fail;
//   - modes: a non-zero Unix mode is applied without setuid, setgid, sticky and group/other write;
//   - the caller's limits on the number of entries and on the bytes written (archive bombs).
// Every failure answers 0 and leaves what was written so far; the caller removes the folder.

#include <cstddef>
#include <cstdint>

struct ZipLimits {
  uint64_t maxEntries = 0;  // directory entries count too
  uint64_t maxBytes = 0;    // uncompressed bytes of all files and link targets together
};

// Room for one song package (audio, charts, artwork and level themes) with plenty to spare.
inline constexpr ZipLimits kSongPackageZipLimits{.maxEntries = 4096, .maxBytes = uint64_t(512) << 20};

// Creates the folders named by the components of `relativePath` that end with "/" (a leading "/"
// is ignored) below `base`, or below "/" when `base` is null. Existing folders are fine. New
// folders get the base's mode, or without a base the mode of the deepest folder that existed.
// Below a base nothing is made through a link; a null base follows links (a path of our own).
// 1 on success, 0 on failure.
int make_dirs(const char* base, const char* relativePath);

// Extracts every entry of the zip file into `destination` (a folder path ending with "/", made
// when missing). 1 when every entry was extracted and the end of the archive reached, else 0.
int decompress_path(const char* zipPath, const char* destination, const ZipLimits& limits);

// The same for an archive held in memory.
int decompressBytes(const void* bytes, size_t length, const char* destination, const ZipLimits& limits);
