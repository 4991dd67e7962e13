#pragma once
// Whole files as bytes. An atomic write goes to a temporary file beside the target, is flushed
// to the disk and then renamed over it, so a crash or a failure part-way leaves the old file
// as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.h"

class NSData;
class NSError;

class FileData {
 public:
  static Ref<NSData> dataWithContentsOfFile(const std::string& path, Ref<NSError>* error = nullptr);
  // The file's bytes as text; nothing, with a log line naming the file and the reason, when it
  // cannot be read.
  static std::optional<std::string> textWithContentsOfFile(const std::string& path);
  static bool writeToFile(const uint8_t* bytes, size_t length, const std::string& path, bool atomically,
                          Ref<NSError>* error = nullptr);
  static bool writeDataToFile(const Ref<NSData>& data, const std::string& path, bool atomically,
                              Ref<NSError>* error = nullptr);
};
