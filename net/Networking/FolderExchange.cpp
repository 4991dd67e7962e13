/*
 * Moves a finished item to its installed path with one atomic rename, swapping it with an item
 * already there, so the path never stands empty in between.
 */
#include "net/Networking/FolderExchange.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

bool exchangeIntoPlace(const std::string& replacement, const std::string& installed, Ref<NSError>* error) {
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EEXIST alone means that the path is taken; another error, such as a missing replacement, ends
  // here with nothing moved.
  if (errno != EEXIST) return reportError(error, posixError(errno, replacement));
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) != 0) {
    return reportError(error, posixError(errno, installed));
  }
  NSFileManager::defaultManager()->removeItemAtPathError(replacement);  // the old item; a leftover is harmless
  return true;
}
