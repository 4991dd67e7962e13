#pragma once
// Whole-file reads and writes for the image codecs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::optional<std::vector<uint8_t>> readImageFile(const std::string& path);
bool writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes);
