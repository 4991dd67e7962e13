// Zip extraction: the folder walk shared by make_dirs and the entries, one entry (file or link),
// the check of every link once the archive is out, and minizip over bytes in memory.

#include "songs/Zip/ZipExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/NSLog.h"

namespace {

constexpr size_t kNameBufferSize = 1024;
constexpr size_t kPathBufferSize = 1024;
constexpr size_t kChunkSize = 16384;
constexpr size_t kLinkTargetMax = kChunkSize - 1;  // room for the closing zero byte
// The upper 16 bits of the attributes hold the Unix mode, so this range takes in each mode with
// type bits 0x4000: a folder of mode 0755 is 0x41ED, here 0x41ED0000.
constexpr uLong kUnixDirectoryFirst = 0x40000000;
constexpr uLong kUnixDirectoryLast = 0x4FFFFFFF;
constexpr uLong kDosDirectoryAttribute = 0x10;
constexpr uint32_t kFileTypeMask = 0xF000;
constexpr uint32_t kSymbolicLinkType = 0xA000;
constexpr uLong kEncryptedFlag = 0x1;
// An entry's mode keeps its owner bits and the group/other read and execute bits only.
constexpr mode_t kKeptModeBits = 0755;

// Owns one descriptor and closes it when destroyed; -1 stands for none. It can be moved but not
// copied, so two objects do not close the same descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~FileDescriptor() { reset(-1); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  // `fd` must not be the descriptor already held, which is closed first.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The parts of a slash-separated path; empty and "." parts name nothing and are dropped.
std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // "<=" lets a last round run at the end of the text, where the part is empty and dropped.
  // "a//./b/" yields "a" and "b"; ".." is kept for the callers to judge.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// Whole parts are compared, so a name such as "a..b" passes.
bool hasParentComponent(const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    if (part == "..") return true;
  }
  return false;
}

// Permission bits only: set-id and sticky bits are not handed on to new folders. An unreadable
// status gives 0755.
mode_t folderMode(int fd) {
  struct stat status{};
  return ::fstat(fd, &status) == 0 ? (status.st_mode & 0777) : mode_t(0755);
}

// Opens each folder below `from` in turn, making the missing ones. Without `followLinks` a link
// anywhere on the way fails the walk. `mode` empty: new folders take the mode of the deepest
// existing one.
FileDescriptor walkFolders(int from, const std::vector<std::string>& folders, bool followLinks,
                           std::optional<mode_t> mode) {
  const int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  // The walk closes each folder as it leaves it, so it starts on a duplicate and the caller's
  // descriptor stays open.
  FileDescriptor current(::fcntl(from, F_DUPFD_CLOEXEC, 0));
  mode_t inherited = mode ? *mode : folderMode(current.get());
  for (const auto& folder : folders) {
    if (!current) return {};
    FileDescriptor next(::openat(current.get(), folder.c_str(), openFlags));
    if (!next && errno == ENOENT) {
      // EEXIST means the folder appeared since the failed open; the open below then decides
      // whether it can be used.
      if (::mkdirat(current.get(), folder.c_str(), inherited) != 0 && errno != EEXIST) return {};
      next = FileDescriptor(::openat(current.get(), folder.c_str(), openFlags));
    } else if (next && !mode) {
      // Only folders found in place change the mode. Below an existing folder of 0700, each new
      // level asks for 0700, however the umask narrows the one above.
      inherited = folderMode(next.get());
    }
    current = std::move(next);
  }
  return current;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) {
    if (!path.empty()) path += '/';
    path += part;
  }
  return path;
}

// ---- one archive

class Extraction {
 public:
  // Borrows `zip` and `destination`: both must stay open until run returns, and the caller closes
  // them.
  Extraction(unzFile zip, int destination, std::string destinationPath, const ZipLimits& limits)
      : zip_(zip), destination_(destination), destinationPath_(std::move(destinationPath)), limits_(limits),
        folderMode_(folderMode(destination)), buffer_(kChunkSize) {}

  // Links are checked however the entries end, so a failed extraction leaves no way out either.
  int run() {
    int extracted = extractEntries();
    return linksStayInside() ? extracted : 0;
  }

 private:
  int extractEntries() {
    if (unzGoToFirstFile(zip_) != UNZ_OK) return fail("it holds no entries or is no zip archive");
    // Counting from 1 puts the test ahead of the extraction: with a limit of 2 the third entry
    // fails unread. Entries already extracted stay on disk, for the caller to remove.
    for (uint64_t entries = 1;; ++entries) {
      if (entries > limits_.maxEntries) return fail("it holds more than %llu entries", limits_.maxEntries);
      if (!extractEntry()) return 0;
      int status = unzGoToNextFile(zip_);
      if (status == UNZ_END_OF_LIST_OF_FILE) break;
      if (status != UNZ_OK) return fail("its entry list is damaged");
    }
    return 1;
  }

  // Returns 0, which also serves as false, so int and bool methods alike can log and leave in one
  // statement.
  template <class... Arguments>
  int fail(std::string_view reason, const Arguments&... arguments) {
    NSLog("Zip extraction into %@ failed: " + std::string(reason), destinationPath_, arguments...);
    return 0;
  }

  bool extractEntry() {
    unz_file_info64 info{};
    char name[kNameBufferSize];
    if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return fail("an entry's information cannot be read");
    }
    // A name that fills the buffer may be cut short and lacks its closing zero, so 1023 bytes is
    // the longest accepted.
    if (info.size_filename >= sizeof name) return fail("an entry's name is longer than %zu bytes", sizeof name - 1);
    std::string_view entryName(name, info.size_filename);
    // The system calls stop at a zero byte and would use a shorter name than the one tested here.
    if (entryName.find('\0') != std::string_view::npos) return fail("an entry's name holds a zero byte");
    if (destinationPath_.size() + entryName.size() >= kPathBufferSize) return fail("%@ makes too long a path", entryName);
    std::vector<std::string> parts = pathComponents(entryName);
    // The leading "/" is looked for in the raw name because pathComponents drops it.
    if (entryName.starts_with('/') || hasParentComponent(parts)) return fail("%@ leaves the folder", entryName);
    // A folder entry makes nothing. Folders come into being through the files and links inside
    // them, so an empty folder of the archive does not appear.
    if (isDirectory(info, entryName)) return true;
    // A name such as "." has no parts left, while the code below relies on a last one.
    if (parts.empty()) return fail("an entry has no name");
    if (info.flag & kEncryptedFlag) return fail("%@ is encrypted", entryName);
    // Subtracting avoids an overflowing sum, and bytesWritten_ stays within maxBytes. With a limit
    // of 10 and 7 written, a named size of 3 passes and 4 fails.
    if (info.uncompressed_size > limits_.maxBytes - bytesWritten_) {
      return fail("%@ would pass the limit of %llu bytes", entryName, limits_.maxBytes);
    }
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return fail("%@ cannot be opened", entryName);
    const uint32_t mode = uint32_t(info.external_fa >> 16);
    // Mode 0xA1FF masks to 0xA000 and is a link; 0x81A4 masks to 0x8000 and is extracted as a
    // file, as is an entry without a Unix mode.
    bool extracted = (mode & kFileTypeMask) == kSymbolicLinkType ? extractLink(info, entryName, parts)
                                                                   : extractFile(info, entryName, parts, mode);
    // The entry is closed after a failure too. minizip compares the checksum on closing, once all
    // bytes are read, so a mismatch is found when the file or link is already on disk.
    int closed = unzCloseCurrentFile(zip_);
    if (extracted && closed == UNZ_CRCERROR) return fail("%@ does not match its checksum", entryName);
    if (extracted && closed != UNZ_OK) return fail("%@ cannot be read to its end", entryName);
    return extracted;
  }

  // The MS-DOS bit counts only when the upper half is zero; beside a Unix mode it does not make an
  // entry a folder.
  static bool isDirectory(const unz_file_info64& info, std::string_view name) {
    if (info.external_fa >= kUnixDirectoryFirst && info.external_fa <= kUnixDirectoryLast) return true;
    // Archives made on MS-DOS mark folders with the directory attribute and a trailing "/".
    return name.ends_with('/') || ((info.external_fa >> 16) == 0 && (info.external_fa & kDosDirectoryAttribute));
  }

  // The folder of the entry, walked without following links.
  FileDescriptor entryFolder(const std::vector<std::string>& parts) {
    std::vector<std::string> folders(parts.begin(), parts.end() - 1);
    return walkFolders(destination_, folders, false, folderMode_);
  }

  bool extractFile(const unz_file_info64& info, std::string_view name, const std::vector<std::string>& parts,
                   uint32_t mode) {
    FileDescriptor folder = entryFolder(parts);
    if (!folder) return fail("%@ lies below a link or a file", name);
    // O_EXCL fails on whatever already bears the name, links included, so an entry neither
    // replaces an earlier one nor writes through it.
    FileDescriptor file(
        ::openat(folder.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file && errno == EEXIST) return fail("%@ is a second entry for one path", name);
    if (!file) return fail("%@ cannot be created (%s)", name, std::strerror(errno));
    uint64_t written = 0;
    for (;;) {
      int read = unzReadCurrentFile(zip_, buffer_.data(), unsigned(buffer_.size()));
      if (read < 0) return fail("%@ cannot be inflated", name);
      if (read == 0) break;
      // The size named in the header is not relied on: the inflated bytes are counted before they
      // are written. With a limit of 100, 60 from earlier entries and 30 from this one, 10 more
      // may follow.
      if (uint64_t(read) > limits_.maxBytes - bytesWritten_ - written) {
        return fail("%@ passes the limit of %llu bytes", name, limits_.maxBytes);
      }
      if (!FileData::writeAll(file.get(), reinterpret_cast<const uint8_t*>(buffer_.data()), size_t(read))) {
        return fail("%@ cannot be written (%s)", name, std::strerror(errno));
      }
      written += uint64_t(read);
    }
    if (written != info.uncompressed_size) return fail("%@ holds other than the %llu bytes it names", name,
                                                       static_cast<unsigned long long>(info.uncompressed_size));
    bytesWritten_ += written;
    // Mode 0 means the archive gives none, and the file keeps 0666 less the umask. Otherwise 04777
    // becomes 0755 and 0666 becomes 0644.
    if (mode != 0 && ::fchmod(file.get(), mode & kKeptModeBits) != 0) return fail("%@ cannot take its mode", name);
    return true;
  }

  bool extractLink(const unz_file_info64& info, std::string_view name, const std::vector<std::string>& parts) {
    if (info.uncompressed_size > kLinkTargetMax) return fail("%@ names too long a link target", name);
    // The size test above ensures that the whole target fits into this one read.
    int read = unzReadCurrentFile(zip_, buffer_.data(), unsigned(kLinkTargetMax));
    if (read <= 0) return fail("%@ is a link without a target", name);
    if (uint64_t(read) != info.uncompressed_size) return fail("%@ holds other than the target it names", name);
    std::string_view target(buffer_.data(), size_t(read));
    if (target.find('\0') != std::string_view::npos) return fail("%@ names a target with a zero byte", name);
    if (target.starts_with('/') || climbsOut(parts.size() - 1, target)) return fail("%@ points outside", name);
    FileDescriptor folder = entryFolder(parts);
    if (!folder) return fail("%@ lies below a link or a file", name);
    std::string text(target);
    // The target need not exist yet, as a later entry may bring it; linksStayInside resolves the
    // link once the entries are done.
    if (::symlinkat(text.c_str(), folder.get(), parts.back().c_str()) != 0) {
      if (errno == EEXIST) return fail("%@ is a second entry for one path", name);
      return fail("%@ cannot be created (%s)", name, std::strerror(errno));
    }
    bytesWritten_ += uint64_t(read);
    links_.push_back(joined(parts));
    return true;
  }

  // Resolved as text from a folder `depth` levels below the destination.
  static bool climbsOut(size_t depth, std::string_view target) {
    // For "a/b/link" the depth is 2: "../../x" goes down to 0 and stays inside, while a third ".."
    // finds 0 and climbs out.
    for (const auto& part : pathComponents(target)) {
      if (part != "..") {
        // A name counts as one level down even when it is itself a link. With "l" pointing to ".",
        // the target "l/.." passes here but resolves to the destination's parent, which
        // linksStayInside detects.
        ++depth;
      } else if (depth-- == 0) {
        return true;
      }
    }
    return false;
  }

  // A chain of links can leave the folder although each passes the text test, so every link made
  // must finally resolve inside; the ones that do not are removed.
  bool linksStayInside() {
    if (links_.empty()) return true;
    // The destination may itself lie behind links, so it is resolved as well before the two paths
    // are compared. realpath allocates the text, hence std::free.
    std::unique_ptr<char, decltype(&std::free)> root(::realpath(destinationPath_.c_str(), nullptr), &std::free);
    if (!root) return fail("its folder cannot be resolved");
    // The closing "/" keeps "/dest2" from counting as inside "/dest"; the root folder already ends
    // in one.
    const std::string prefix = std::string(root.get()) == "/" ? "/" : std::string(root.get()) + "/";
    bool inside = true;
    for (const auto& link : links_) {
      // A link whose target is missing, or that runs in a circle, resolves to null and is treated
      // like one that leads outside.
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath((prefix + link).c_str(), nullptr), &std::free);
      if (resolved && (std::string_view(resolved.get()) == root.get() ||
                       std::string_view(resolved.get()).starts_with(prefix))) {
        continue;
      }
      // Called for its log line; the loop goes on, so the remaining links are checked as well.
      fail("the link %@ does not resolve inside", link);
      ::unlinkat(destination_, link.c_str(), 0);
      inside = false;
    }
    return inside;
  }

  unzFile zip_;
  int destination_;
  std::string destinationPath_;
  ZipLimits limits_;
  mode_t folderMode_;
  std::vector<char> buffer_;
  // Bytes of finished files and link targets together. A file still being extracted is counted in
  // its own `written` until it succeeds.
  uint64_t bytesWritten_ = 0;
  std::vector<std::string> links_;
};

// Makes the destination, opens the archive with `open` and extracts it.
template <class Open>
int extractInto(const char* destination, const ZipLimits& limits, Open open) {
  // The destination should be absolute and end in "/": without a base make_dirs walks from the
  // root folder, and it leaves out a last part that has no slash after it.
  if (!destination || !make_dirs(nullptr, destination)) return 0;
  FileDescriptor folder(::open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return 0;
  // Opened after the folder is made, so an archive that cannot be opened leaves the destination
  // behind.
  unzFile zip = open();
  if (!zip) {
    NSLog("Zip extraction into %@ failed: the archive cannot be opened", destination);
    return 0;
  }
  int result = Extraction(zip, folder.get(), destination, limits).run();
  unzClose(zip);
  return result;
}

// ---- minizip over bytes in memory

struct MemoryArchive {
  // Borrowed bytes and a read position that stays between 0 and length, which the subtractions in
  // readMemory and seekMemory rely on.
  const uint8_t* bytes;
  size_t length;
  size_t position = 0;
};

// The opaque pointer is the MemoryArchive itself and becomes the stream handed to the other
// callbacks.
voidpf ZCALLBACK openMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  // Near the end the read comes up short instead of failing. With nothing to copy memcpy is
  // skipped, as `bytes` may then be null.
  size_t count = std::min<size_t>(size, archive->length - archive->position);
  if (count > 0) std::memcpy(buffer, archive->bytes + archive->position, count);
  archive->position += count;
  return uLong(count);
}

// Reports no bytes written: the archive is read-only.
uLong ZCALLBACK writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) { return static_cast<MemoryArchive*>(stream)->position; }

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* archive = static_cast<MemoryArchive*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = archive->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = archive->length;
  // Offsets are unsigned, so a seek goes forward from its base. With length 100 and position 40,
  // an offset of 60 from the current position lands on the end and 61 is refused.
  if (offset > archive->length - base) return -1;
  archive->position = size_t(base + offset);
  return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK errorMemory(voidpf, voidpf) { return 0; }

}  // namespace

int make_dirs(const char* base, const char* relativePath) {
  if (!relativePath) return 0;
  std::string_view relative(relativePath);
  std::vector<std::string> folders = pathComponents(relative);
  // "a/b/c.txt" makes "a" and "a/b", taking the last part for a file; "a/b/" makes both as well.
  if (!relative.ends_with('/') && !folders.empty()) folders.pop_back();
  FileDescriptor start(::open(base ? base : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!start) return 0;
  if (base && hasParentComponent(folders)) return 0;  // nothing outside the base
  std::optional<mode_t> mode;
  // Below a base new folders take the base's mode; without one the walk picks up the mode of the
  // deepest existing folder.
  if (base) mode = folderMode(start.get());
  // Links are followed only without a base, where the path is a full one that may run through
  // links of the system.
  return walkFolders(start.get(), folders, base == nullptr, mode) ? 1 : 0;
}

int decompress_path(const char* zipPath, const char* destination, const ZipLimits& limits) {
  // A null path yields no archive, and extractInto reports it like one that cannot be opened.
  return extractInto(destination, limits, [&] { return zipPath ? unzOpen64(zipPath) : nullptr; });
}

int decompressBytes(const void* bytes, size_t length, const char* destination, const ZipLimits& limits) {
  // Null bytes count as an empty archive whatever the length says.
  MemoryArchive archive{static_cast<const uint8_t*>(bytes), bytes ? length : 0};
  zlib_filefunc64_def functions{openMemory, readMemory, writeMemory, tellMemory, seekMemory,
                                closeMemory, errorMemory, &archive};
  // openMemory ignores the name. minizip keeps using the pointer to `archive`, which lives in this
  // frame until extractInto has closed the zip.
  return extractInto(destination, limits, [&] { return unzOpen2_64("memory", &functions); });
}
