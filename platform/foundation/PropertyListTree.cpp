/*
 * Turns bytes into an owned libplist tree and back. check runs PropertyListGuard over the bytes
 * and names their encoding; parse goes through check before libplist sees anything, then picks the
 * libplist reader from the answer. Failures reach the caller as a corrupt-data NSError beside an
 * empty result. serialize takes the opposite path from the root.
 */
#include "platform/foundation/PropertyListTree.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/PropertyListGuard.h"

namespace {

void reportCorrupt(Ref<NSError>* error, const std::string& problem) {
  reportError(error, errorWithDescription(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                          "The data couldn\u2019t be read because it isn\u2019t in the correct format: " +
                                              problem));
}

}  // namespace

std::optional<PropertyListEncoding> PropertyListTree::check(const uint8_t* bytes, size_t length, Ref<NSError>* error) {
  std::string problem;
  bool binary = PropertyListGuard::isBinary(bytes, length);
  if (length == 0) {
    problem = "no data";
  } else if (length > std::numeric_limits<uint32_t>::max()) {
    // parse narrows the length to 32 bits for libplist, so a longer input would otherwise be read
    // as a shorter one.
    problem = "too long";
  } else {
    // problem stays empty when the guard passes the bytes; any text in it becomes the end of the
    // error's description.
    problem = binary ? PropertyListGuard::checkBinary(bytes, length) : PropertyListGuard::checkXML(bytes, length);
  }
  if (!problem.empty()) {
    reportCorrupt(error, problem);
    return std::nullopt;
  }
  return binary ? PropertyListEncoding::Binary : PropertyListEncoding::XML;
}

PropertyListTree PropertyListTree::parse(const uint8_t* bytes, size_t length, PropertyListEncoding* encoding,
                                         Ref<NSError>* error) {
  const auto checked = check(bytes, length, error);
  if (!checked) return PropertyListTree();
  const bool binary = *checked == PropertyListEncoding::Binary;
  plist_t root = nullptr;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (binary) {
    plist_from_bin(text, uint32_t(length), &root);
  } else {
    plist_from_xml(text, uint32_t(length), &root);
  }
  // libplist can still refuse bytes the guard passed, and a null root is how that shows.
  if (!root) {
    reportCorrupt(error, binary ? "bad binary property list" : "bad XML property list");
    return PropertyListTree();
  }
  // Written on success alone, so a caller's variable keeps its value after a failure; null means
  // the caller doesn't want it.
  if (encoding) *encoding = *checked;
  return PropertyListTree(root);
}

std::vector<uint8_t> PropertyListTree::serialize(PropertyListEncoding encoding) const {
  if (encoding == PropertyListEncoding::Binary) return binary_property_list::write(root());
  char* out = nullptr;
  uint32_t length = 0;
  plist_to_xml(root(), &out, &length);
  // The buffer belongs to the C library's allocator, so its bytes are copied out before free.
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + length);
  std::free(out);
  return bytes;
}
