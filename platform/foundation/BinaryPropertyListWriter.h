#pragma once
// Writes a libplist tree in the binary form, byte for byte as libplist 2.2's plist_to_bin does
// (objects in depth-first order, equal strings and scalars stored once, the same widths and
// trailer), but in time linear in the tree: libplist finds shared leaves through a hash table of
// 4096 fixed buckets, so its writer grows with the square of the object count.

#include <cstdint>
#include <vector>

#include <plist/plist.h>

namespace binary_property_list {

std::vector<uint8_t> write(plist_t root);

}  // namespace binary_property_list
