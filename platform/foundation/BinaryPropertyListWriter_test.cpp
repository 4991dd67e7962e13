/*
 * Checks the writer against libplist itself: every tree in the table goes through both writers,
 * and the bytes must match. Each result is then parsed again, which shows that the reader accepts
 * it as well. The trees are built when the test runs, one per case, and cover the points where the
 * format changes shape: widths, length markers, shared leaves and text encodings.
 */
#include "platform/foundation/BinaryPropertyListWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "platform/foundation/PropertyListTree.h"

namespace {

// libplist allocates the buffer, so it is copied and then freed here.
std::vector<uint8_t> libplistBytes(plist_t root) {
  char* out = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &out, &length);
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + length);
  std::free(out);
  return bytes;
}

plist_t arrayOf(std::initializer_list<plist_t> items) {
  plist_t array = plist_new_array();
  for (plist_t item : items) plist_array_append_item(array, item);
  return array;
}

// With 300 entries the table holds 663 objects: the array, 300 dictionaries, 300 reals, 12
// integers, 3 UIDs, 4 keys and 43 texts. That is past 255, so references take two bytes.
plist_t manyObjects(int count) {
  plist_t objects = plist_new_array();
  for (int i = 0; i < count; ++i) {
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "time", plist_new_real(i * 0.125));
    plist_dict_set_item(entry, "note", plist_new_uint(uint64_t(60 + i % 12)));
    plist_dict_set_item(entry, "$class", plist_new_uid(uint64_t(i % 3)));
    if (i % 7 == 0) plist_dict_set_item(entry, "text", plist_new_string(("marker " + std::to_string(i)).c_str()));
    plist_array_append_item(objects, entry);
  }
  return objects;
}

struct Case {
  const char* name;
  std::function<plist_t()> make;
};

// Each tree is written by both writers; the bytes must be the same.
const Case kCases[] = {
    {"empty dictionary", [] { return plist_new_dict(); }},
    {"lone string", [] { return plist_new_string("hello"); }},
    {"booleans and shared values",
     [] {
       // Eight items become five leaves, as the repeated true, string and integer are shared; the
       // UID 7 stays apart from the integer 7.
       return arrayOf({plist_new_bool(1), plist_new_bool(0), plist_new_bool(1), plist_new_string("a"),
                       plist_new_string("a"), plist_new_uint(7), plist_new_uint(7), plist_new_uid(7)});
     }},
    {"keys equal to string values are separate objects",
     [] {
       plist_t dict = plist_new_dict();
       plist_dict_set_item(dict, "name", plist_new_string("name"));
       plist_dict_set_item(dict, "other", plist_new_string("other"));
       // The last string reuses the value inside the dictionary, not the key of the same text.
       return arrayOf({dict, plist_new_string("name")});
     }},
    {"integers of every width",
     [] {
       // Stored in 1, 1, 2, 4, 4, 8, 8 and 8 bytes; 70000 needs three and is widened.
       return arrayOf({plist_new_uint(0), plist_new_uint(255), plist_new_uint(256), plist_new_uint(70000),
                       plist_new_uint(1u << 24), plist_new_uint(uint64_t(1) << 32),
                       plist_new_uint(static_cast<uint64_t>(int64_t(-1))),
                       plist_new_uint(static_cast<uint64_t>(std::numeric_limits<int64_t>::min()))});
     }},
    {"reals in four and eight bytes",
     [] {
       // The two zeros have different bits and are two objects. The last value lies just above
       // FLT_MAX, so it takes eight bytes.
       return arrayOf({plist_new_real(0.5), plist_new_real(0.1), plist_new_real(-0.0), plist_new_real(0.0),
                       plist_new_real(1e300), plist_new_real(std::numeric_limits<double>::infinity()),
                       plist_new_real(std::nan("")), plist_new_real(3.4028235e38)});
     }},
    {"dates", [] { return arrayOf({plist_new_date(0, 0), plist_new_date(-5, 500000), plist_new_date(12345, 678901)}); }},
    {"unique identifiers of every width",
     [] {
       return arrayOf({plist_new_uid(0), plist_new_uid(300), plist_new_uid(70000), plist_new_uid(uint64_t(1) << 24),
                       plist_new_uid((uint64_t(1) << 33) + 5)});
     }},
    {"texts",
     [] {
       // Lengths 14 and 15 straddle the limit of the short marker. The text with a lone C3 ends
       // before that byte, while the twenty C3 bytes pair up, each pair giving one unit 00C3.
       return arrayOf({plist_new_string(""), plist_new_string("fourteen chars"), plist_new_string("fifteen chars!!"),
                       plist_new_string(std::string(300, 'x').c_str()), plist_new_string("caf\xC3\xA9"),
                       plist_new_string("\xE2\x82\xAC euro"), plist_new_string("emoji \xF0\x9F\x8E\xB8"),
                       plist_new_string("broken \xC3 here"), plist_new_string(std::string(20, '\xC3').c_str())});
     }},
    {"data",
     [] {
       return arrayOf({plist_new_data("", 0), plist_new_data("\x00\x01\x02", 3), plist_new_data("\x00\x01\x02", 3),
                       plist_new_data(std::string(40, 'd').data(), 40)});
     }},
    {"nested containers, long ones too",
     [] {
       plist_t inner = plist_new_dict();
       // Twenty entries need the long length form; the integers 0 to 3 in the list below are the
       // ones already stored for this dictionary.
       for (int i = 0; i < 20; ++i) plist_dict_set_item(inner, ("k" + std::to_string(i)).c_str(), plist_new_uint(i));
       plist_t list = plist_new_array();
       for (int i = 0; i < 20; ++i) plist_array_append_item(list, arrayOf({plist_new_uint(i % 4)}));
       plist_t root = plist_new_dict();
       plist_dict_set_item(root, "inner", inner);
       plist_dict_set_item(root, "list", list);
       plist_dict_set_item(root, "empty", plist_new_array());
       return root;
     }},
    {"hundreds of objects: two-byte references", [] { return manyObjects(300); }},
    {"over 65536 objects: three-byte references and offsets",
     [] {
       plist_t numbers = plist_new_array();
       // i is 64 bits wide, so the products do not wrap and all 70000 integers are distinct
       // objects, enough to pass 65536.
       for (uint64_t i = 0; i < 70000; ++i) plist_array_append_item(numbers, plist_new_uint(i * 2654435761u));
       return arrayOf({manyObjects(20), numbers});
     }},
};

TEST(BinaryPropertyListWriter, WritesTheBytesLibplistWrites) {
  for (const Case& c : kCases) {
    PropertyListTree tree(c.make());
    std::vector<uint8_t> ours = binary_property_list::write(tree.root());
    EXPECT_EQ(ours, libplistBytes(tree.root())) << c.name;
    PropertyListEncoding encoding;
    EXPECT_TRUE(PropertyListTree::parse(ours.data(), ours.size(), &encoding, nullptr)) << c.name;
  }
}

TEST(BinaryPropertyListWriter, NoTreeWritesNothing) { EXPECT_TRUE(binary_property_list::write(nullptr).empty()); }

}  // namespace
