/*
 * Reads and writes whole files through POSIX calls, turning a failed call's errno into an NSError
 * for the caller's optional slot. Reads gather the file in chunks until its end; reading as text
 * goes the same way but logs the reason for a failure. Writes go straight into the target, or
 * through a temporary file that is synced and renamed over it, after which the folder is synced
 * too. Errno is copied before a close or unlink can overwrite it.
 */
#include "platform/foundation/FileData.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {

// write may take fewer bytes than asked, so the loop advances by what was taken and retries after
// a signal. A length of zero succeeds without a call.
bool writeAll(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolder(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the rename has happened, so a folder that cannot be opened does not turn the write into
  // a failure.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Ref<NSData> FileData::dataWithContentsOfFile(const std::string& path, Ref<NSError>* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reportError(error, posixError(errno, path));
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  struct stat info {};
  // The size only saves reallocations; the loop reads to the end of file whatever fstat said.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) bytes.reserve(size_t(info.st_size));
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A folder opens for reading without error and fails only here.
    if (got < 0) {
      int number = errno;
      ::close(fd);
      reportError(error, posixError(number, path));
      return nullptr;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return makeRef<NSData>(std::move(bytes));
}

std::optional<std::string> FileData::textWithContentsOfFile(const std::string& path) {
  Ref<NSError> error;
  const Ref<NSData> data = dataWithContentsOfFile(path, &error);
  if (!data) {
    NSLog("Could not read %s: %@", path, error ? error->localizedDescription() : nullptr);
    return std::nullopt;
  }
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

bool FileData::writeToFile(const uint8_t* bytes, size_t length, const std::string& path, bool atomically,
                           Ref<NSError>* error) {
  if (!atomically) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return reportError(error, posixError(errno, path));
    bool written = writeAll(fd, bytes, length);
    int number = errno;
    // close can be the first to report a failed write; its errno counts only when no earlier error
    // is already held.
    if (::close(fd) != 0 && written) {
      written = false;
      number = errno;
    }
    return written || reportError(error, posixError(number, path));
  }
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return reportError(error, posixError(errno, path));
  // mkstemp makes the file private; a finished file gets the usual permissions.
  ::fchmod(fd, 0644);
  // The bytes must be on disk before the rename, or a crash could leave the new name on incomplete
  // data.
  bool sound = writeAll(fd, bytes, length) && ::fsync(fd) == 0;
  int number = errno;
  if (::close(fd) != 0 && sound) {
    sound = false;
    number = errno;
  }
  if (sound && ::rename(temporary.c_str(), path.c_str()) != 0) {
    sound = false;
    number = errno;
  }
  if (!sound) {
    ::unlink(temporary.c_str());
    return reportError(error, posixError(number, path));
  }
  syncFolder(path);
  return true;
}

bool FileData::writeDataToFile(const Ref<NSData>& data, const std::string& path, bool atomically,
                               Ref<NSError>* error) {
  if (!data) return reportError(error, errorWithDescription(NSCocoaErrorDomain, NSFileWriteUnknownError, "No data"));
  return writeToFile(static_cast<const uint8_t*>(data->bytes()), data->length(), path, atomically, error);
}
