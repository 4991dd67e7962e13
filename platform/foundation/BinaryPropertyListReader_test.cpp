/*
 * Builds small binary lists byte by byte and gives each to two parsers, one that builds a tree
 * with libplist and one that reads in place. For an accepted list the dumps of both must agree;
 * for a refused one both errors must read the same and name the expected problem. The helpers
 * encode single objects, which arrayOf or a direct call of binaryPlist joins into a whole list. A
 * last test changes the source data after reading, to show that the document does not depend on
 * it.
 */
#include "platform/foundation/BinaryPropertyListReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/PropertyListDocument.h"
#include "platform/foundation/testing/BinaryPropertyList.h"
#include "platform/foundation/testing/PropertyListNodeDump.h"

// Lists laid out by hand as other writers may lay them out, read in place and by libplist: both
// must accept the same lists, refuse the rest with the same error, and read the same values. A
// list libplist alone would refuse is refused by the guard for its other faults first.

namespace {

using namespace std::string_literals;

std::string bigEndian(uint64_t value, size_t width) {
  std::string out;
  // Widths above eight are filled with zero bytes in front, since shifting a 64-bit value by 64 or
  // more is undefined.
  for (size_t i = width; i-- > 0;) out += char(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
  return out;
}

// A marker with its count: in the low nibble, or after it as an integer object.
std::string counted(uint8_t kind, uint64_t count) {
  // 15 itself needs the long form, as a low nibble of 15 is the sign that the length follows.
  if (count < 15) return std::string(1, char(kind << 4 | count));
  // The width is stored as a power of two: a count of 20 of kind 4 gives 4F 10 14, and 300 gives
  // 4F 11 01 2C.
  const uint8_t widthCode = count < 0x100 ? 0 : count < 0x10000 ? 1 : 2;
  return std::string(1, char(kind << 4 | 0xF)) + char(0x10 | widthCode) + bigEndian(count, size_t(1) << widthCode);
}

std::string container(uint8_t kind, const std::vector<uint64_t>& references, size_t refWidth = 1) {
  // A dictionary counts entries, not references. Its references list all the keys and then all the
  // values, so there are twice as many.
  std::string out = counted(kind, kind == 0xD ? references.size() / 2 : references.size());
  for (uint64_t reference : references) out += bigEndian(reference, refWidth);
  return out;
}

std::string ascii(const std::string& text) { return counted(0x5, text.size()) + text; }

std::string utf16(const std::vector<uint16_t>& units) {
  // The count is in 16-bit units, not in bytes.
  std::string out = counted(0x6, units.size());
  for (uint16_t unit : units) out += bigEndian(unit, 2);
  return out;
}

// The low nibble is the power of two of the width: 3 for eight bytes, 2 for four. Passing the bits
// on unchanged keeps NaN and negative zero as they are.
std::string real64(double value) { return "\x23" + bigEndian(std::bit_cast<uint64_t>(value), 8); }
std::string real32(float value) { return "\x22" + bigEndian(std::bit_cast<uint32_t>(value), 4); }
std::string date(double value) { return "\x33" + bigEndian(std::bit_cast<uint64_t>(value), 8); }

// An array of all the objects after it.
std::string arrayOf(const std::vector<std::string>& items, size_t refWidth = 1, size_t offsetWidth = 4,
                    const std::string& gap = {}) {
  std::vector<uint64_t> references;
  // Object 0 is the array itself, so its items are numbered from 1.
  for (size_t i = 0; i < items.size(); ++i) references.push_back(i + 1);
  std::vector<std::string> objects{container(0xA, references, refWidth)};
  objects.insert(objects.end(), items.begin(), items.end());
  return binaryPlist(objects, 0, refWidth, offsetWidth, gap);
}

// No refusal text means accepted: the test takes the expected outcome from whether the pointer is
// null.
constexpr const char* kAccepted = nullptr;
constexpr const char* kRefusedByLibplist = "bad binary property list";

struct Case {
  const char* name;
  std::string bytes;
  const char* refusal;  // the problem the error names
};

std::vector<Case> cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::vector<std::string> many;
  // Each object is a one-byte integer. With 300 of them the references go past 255, so the array
  // needs two-byte references.
  for (int i = 0; i < 300; ++i) many.push_back(bigEndian(0x10, 1) + char(i & 0xFF));
  // Keeps place 0, the top object, for the dictionary, which can only be encoded once the numbers
  // of its keys and values are known.
  std::vector<std::string> bigDictionary{""};
  std::vector<uint64_t> keys, values;
  for (int i = 0; i < 300; ++i) {
    keys.push_back(bigDictionary.size());
    bigDictionary.push_back(ascii("key " + std::to_string(i)));
    values.push_back(bigDictionary.size());
    // Lengths run from 0 to 39, so the values use both the short form of the count and the one
    // that follows the marker.
    bigDictionary.push_back(ascii(std::string(size_t(i % 40), 'v')));
  }
  keys.insert(keys.end(), values.begin(), values.end());
  bigDictionary[0] = container(0xD, keys, 2);
  // Literals with a NUL inside carry the s suffix, as they would otherwise end there, and "\x43"
  // stands apart from "a" because a hex escape takes every hex digit after it. The dates step over
  // the 32-bit limit and the 64-bit one near 9.22e18. In the repeated-keys case the references 2,
  // 2, 3, 3, 4, 5 are the keys k, k, key and the values key, 1, 2, so k must read as "key". A null
  // that nothing references is accepted, while a reachable one is refused.
  return {
      {"integers of every width",
       arrayOf({"\x10\x7f", "\x11\x01\x00"s, "\x12\x00\x01\x00\x00"s, "\x13" + bigEndian(uint64_t(-2), 8),
                "\x14" + bigEndian(1, 8) + bigEndian(42, 8), "\x13" + bigEndian(uint64_t(1) << 63, 8)}),
       kAccepted},
      {"reals in four and eight bytes",
       arrayOf({real32(0.1f), real32(-0.0f), real64(0.1), real64(-0.0), real64(nan), real64(inf), real64(-inf),
                real64(1e300), real32(std::numeric_limits<float>::denorm_min())}),
       kAccepted},
      {"dates, fractions and ones past 32 bits",
       arrayOf({date(0), date(-1.5), date(12345.678901), date(-0.25), date(2147483647.9), date(2147483648.0),
                date(-2147483649.0), date(1e300), date(-1e300), date(nan), date(inf), date(9.3e18), date(-9.3e18)}),
       kAccepted},
      {"data, empty and long",
       arrayOf({"\x40", "\x43" "a\0b"s, counted(0x4, 20) + std::string(20, '\xff'), counted(0x4, 300) + std::string(300, 'd')}),
       kAccepted},
      {"ASCII strings: empty, NUL inside, bytes past 127, every length width",
       arrayOf({"\x50", ascii(std::string("ab\0cd", 5)), ascii("caf\xe9"), ascii(std::string(15, 'x')),
                ascii(std::string(300, 'y')), "\x5f\x12" + bigEndian(3, 4) + "abc", "\x5f\x13" + bigEndian(2, 8) + "hi"}),
       kAccepted},
      {"UTF-16 strings: pairs, lone and repeated surrogates, NUL",
       arrayOf({utf16({'h', 0xe9, 0x20ac}), utf16({0xD83D, 0xDE00}), utf16({0xD83D}), utf16({0xDE00, 'a'}),
                utf16({0xD83D, 0xD83D, 0xDE00, 'b'}), utf16({0xD83D, 'x', 0xDE00}), utf16({'a', 0, 'b'}),
                utf16(std::vector<uint16_t>(20, 0x4e2d))}),
       kAccepted},
      {"UIDs of every width",
       arrayOf({"\x80\x05", "\x81\x01\x02", "\x82\x00\x01\x02"s, "\x83" + bigEndian(0xFFFFFFFF, 4), "\x85" + bigEndian(7, 6),
                "\x87" + bigEndian(9, 8), "\x88" + bigEndian(77, 9), "\x8f" + bigEndian(123456, 16)}),
       kAccepted},
      {"booleans", arrayOf({"\x08", "\x09"}), kAccepted},
      {"two-byte references, one-byte offsets", arrayOf({ascii("a"), "\x09"}, 2, 1), kAccepted},
      {"three-byte references and offsets", arrayOf({ascii("a"), "\x10\x01"}, 3, 3), kAccepted},
      {"four-byte references, two-byte offsets", arrayOf({ascii("a"), "\x10\x01"}, 4, 2), kAccepted},
      {"eight-byte references and offsets", arrayOf({ascii("a"), "\x10\x01"}, 8, 8), kAccepted},
      {"offset table and trailer at odd positions", arrayOf({ascii("a")}, 1, 4, "\x00"s), kAccepted},
      {"offset table after three bytes of padding", arrayOf({ascii("abc")}, 1, 2, "pad"), kAccepted},
      {"a big array", arrayOf(many, 2, 2), kAccepted},
      {"a big dictionary", binaryPlist(bigDictionary, 0, 2, 2), kAccepted},
      {"a set reads as an array", binaryPlist({container(0xC, {1, 2}), ascii("a"), "\x10\x02"}), kAccepted},
      {"shared objects and repeated keys: the first entry wins",
       binaryPlist({container(0xA, {1, 1}), container(0xD, {2, 2, 3, 3, 4, 5}), ascii("k"), utf16({'k', 'e', 'y'}),
                    "\x10\x01", "\x10\x02"}),
       kAccepted},
      {"UTF-16 keys and a UID dictionary",
       binaryPlist({container(0xD, {1, 2, 3, 4}), utf16({'C', 'F', '$', 'U', 'I', 'D'}), utf16({0xe9}), "\x10\x07",
                    "\x09"}),
       kAccepted},
      {"objects that nothing references", binaryPlist({ascii("top"), "\x00"s, "\xff"}), kAccepted},
      {"null", arrayOf({"\x00"s}), kRefusedByLibplist},
      {"fill", arrayOf({"\x0f"}), kRefusedByLibplist},
      {"a real of one byte", arrayOf({"\x20\x01"}), kRefusedByLibplist},
      {"a real of sixteen bytes", arrayOf({"\x24" + std::string(16, '\0')}), kRefusedByLibplist},
      {"a UID past 32 bits", arrayOf({"\x84" + bigEndian(uint64_t(1) << 32, 5)}), kRefusedByLibplist},
      {"an empty UTF-16 string", arrayOf({"\x60"}), kRefusedByLibplist},
      {"an empty UTF-16 key", binaryPlist({container(0xD, {1, 2}), "\x60", "\x09"}), kRefusedByLibplist},
      {"a null nested under a bad reference", binaryPlist({container(0xA, {1, 9}), "\x00"s}), "reference out of range"},
      {"a key that is no string", binaryPlist({container(0xD, {1, 1}), "\x10\x01"}), "dictionary key is not text"},
      {"a reference past the objects", binaryPlist({container(0xA, {5})}), "reference out of range"},
      {"an object that contains itself", binaryPlist({container(0xA, {0})}), "object contains itself"},
  };
}

TEST(BinaryPropertyListReaderTest, ReadsEveryListAsLibplistDoes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    Ref<NSError> libplistError, readerError;
    PropertyListTree tree = PropertyListTree::parse(bytes, c.bytes.size(), nullptr, &libplistError);
    PropertyListDocument document =
        PropertyListDocument::read(NSData::dataWithBytes(c.bytes.data(), c.bytes.size()), nullptr, &readerError);
    // Fatal, because the checks below use the root of both results or both errors.
    ASSERT_EQ(bool(tree), !c.refusal) << (libplistError ? libplistError->description() : "");
    ASSERT_EQ(bool(document), !c.refusal);
    if (c.refusal) {
      ASSERT_TRUE(libplistError && readerError);
      // The two paths must not differ in wording, so a caller cannot tell from the error which of
      // them read the list.
      EXPECT_EQ(readerError->description(), libplistError->description());
      // Agreement alone would also hold if both named the wrong problem, so the text is checked
      // against the case as well.
      EXPECT_NE(readerError->description().find(std::string("format: ") + c.refusal), std::string::npos)
          << readerError->description();
      continue;
    }
    // Comparing text dumps covers the whole tree in one step, and a mismatch shows both sides.
    EXPECT_EQ(dumpPropertyListNode(document.root()), dumpPropertyListNode(tree.root()));
  }
}

// The reader keeps reading the bytes it was given; a caller changing its data afterwards
// changes nothing that is read.
TEST(BinaryPropertyListReaderTest, ReadsTheBytesAsTheyWereWhenChecked) {
  const std::string bytes = arrayOf({ascii("before")});
  auto data = NSMutableData::dataWithLength(bytes.size());
  std::memcpy(data->mutableBytes(), bytes.data(), bytes.size());
  PropertyListDocument document = PropertyListDocument::read(data, nullptr, nullptr);
  ASSERT_TRUE(document);
  // Overwrites the caller's buffer after the read. A document still pointing into it would now
  // find markers of 0xFF instead of an array.
  std::memset(data->mutableBytes(), 0xFF, bytes.size());
  // The dump writes a string's bytes in hex; these are the six letters of "before".
  EXPECT_EQ(dumpPropertyListNode(document.root()), "array 1 [string 6265666f7265, ]");
}

}  // namespace
