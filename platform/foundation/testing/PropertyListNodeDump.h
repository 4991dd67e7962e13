#pragma once
// For tests and fuzzing: a node and everything below it as text, exact to the bit (reals by
// their bits, strings and data by their bytes), with each dictionary key also looked up, so
// that two ways of reading one list can be compared. Shared objects are written out each time.

#include <bit>
#include <cstdio>
#include <set>
#include <string>

#include "platform/foundation/PropertyListNode.h"

inline std::string dumpPropertyListNode(const PropertyListNode& node) {
  auto bytes = [](auto range) {
    std::string out;
    char hex[4];
    for (uint8_t byte : range) {
      std::snprintf(hex, sizeof hex, "%02x", byte);
      out += hex;
    }
    return out;
  };
  switch (node.type()) {
    case PropertyListType::None: return "none";
    case PropertyListType::Boolean: return node.boolean() ? "true" : "false";
    case PropertyListType::Integer: return "int " + std::to_string(node.integer());
    case PropertyListType::Real: return "real " + std::to_string(std::bit_cast<uint64_t>(node.real()));
    case PropertyListType::UID: return "uid " + std::to_string(node.uid());
    case PropertyListType::Data: return "data " + bytes(node.data());
    case PropertyListType::String: return "string " + bytes(node.string());
    case PropertyListType::Date: {
      int32_t seconds = 0, microseconds = 0;
      node.date(&seconds, &microseconds);
      return "date " + std::to_string(seconds) + " " + std::to_string(microseconds);
    }
    case PropertyListType::Array: {
      std::string out = "array " + std::to_string(node.count()) + " [";
      node.forEachItem([&](const PropertyListNode& item) {
        out += dumpPropertyListNode(item) + ", ";
        return true;
      });
      return out + "]";
    }
    case PropertyListType::Dictionary: {
      std::string out = "dict " + std::to_string(node.count()) + " {";
      std::set<std::string> keys;
      node.forEachEntry([&](std::string_view key, const PropertyListNode& value) {
        out += std::string(key) + ": " + dumpPropertyListNode(value) + ", ";
        keys.emplace(key);
        return true;
      });
      // Containers found by key are named, not expanded again: nested lookups would grow
      // exponentially with depth.
      out += "} looked up {";
      for (const std::string& key : keys) {
        const PropertyListNode value = node.valueForKey(key.c_str());
        const bool container = value.type() == PropertyListType::Array || value.type() == PropertyListType::Dictionary;
        out += key + ": " + (container ? "container " + std::to_string(value.count()) : dumpPropertyListNode(value)) + ", ";
      }
      return out + "}";
    }
  }
  return "?";
}
