/*
 * Exercises property-list reading and writing through the public calls, in both formats, with
 * ordinary, damaged and hand-built input. A shared sample dictionary supplies the round trips, the
 * damage tests and the file tests, while small builders assemble binary objects byte by byte for
 * shapes that the writer would refuse or not produce. Reads go mostly through one helper, and a
 * failed read must give both a null value and an error. The depth test ties both directions to one
 * limit, so that written data stays readable.
 */
#include "platform/foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListGuard.h"
#include "platform/foundation/testing/BinaryPropertyList.h"

namespace {

Ref<NSData> bytesOf(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

// Object i is an array holding `width` references to object i + 1; the last one is empty.
std::string nestedArrays(size_t levels, size_t width) {
  std::vector<std::string> objects;
  for (size_t i = 0; i < levels; ++i) {
    // The high four bits mark an array and the low four hold its count, so width 2 gives 0xA2. The
    // width must stay below 15, because a low half of 0xF announces a separate count.
    std::string array(1, char(0xA0 | width));
    for (size_t k = 0; k < width; ++k) {
      uint32_t next = uint32_t(i + 1);
      // References are big-endian and four bytes wide, as 100001 objects are too many for two-byte
      // indexes.
      array += {char(next >> 24), char(next >> 16), char(next >> 8), char(next)};
    }
    objects.push_back(array);
  }
  // This empty array ends the chain: the object at index levels is the one the last level refers
  // to. With 60 levels of width 2, 61 small objects describe 2^60 paths, so a reader that expands
  // each path separately would not finish.
  objects.push_back(std::string(1, char(0xA0)));
  return binaryPlist(objects, 0, 4);
}

id parse(const Ref<NSData>& data, Ref<NSError>* error = nullptr,
         NSPropertyListMutabilityOptions options = NSPropertyListImmutable) {
  return NSPropertyListSerialization::propertyListWithDataOptionsFormatError(data, options, nullptr, error);
}

// The values are picked to be told apart after a round trip. The text mixes a two-byte and a
// four-byte UTF-8 character with characters that XML must escape, 1 << 40 does not fit in 32 bits,
// and the date is a whole number of seconds because XML dates carry no fraction.
Ref<NSDictionary> everyKind() {
  const uint8_t bytes[] = {0, 1, 0xFE, 0xFF};
  return NSDictionary::dictionaryWithEntries({
      {"text", "Tap \u00e9 \U0001F3B8 <&>"},
      {"empty text", ""},
      {"integer", 42},
      {"negative", -7},
      {"big", (long long)(1) << 40},
      {"real", 0.1},
      {"yes", true},
      {"no", false},
      {"data", NSData::dataWithBytes(bytes, sizeof bytes)},
      {"date", NSDate::dateWithTimeIntervalSinceReferenceDate(-86400.0 * 365)},
      {"list", NSArray::arrayWithObjects({1, "two", NSArray::array(), NSDictionary::dictionary()})},
      {"nested", NSDictionary::dictionaryWithEntries({{"inner", NSArray::arrayWithObjects({2.5})}})},
  });
}

class PropertyListRoundTrip : public testing::TestWithParam<NSPropertyListFormat> {};

TEST_P(PropertyListRoundTrip, KeepsEveryValueKindAndItsNumberType) {
  Ref<NSError> error;
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(everyKind(), GetParam(), 0, &error);
  ASSERT_TRUE(data) << error->description();
  // Zero is neither of the two format constants, so the comparison below proves that the call
  // filled the variable in.
  NSPropertyListFormat format{};
  auto back = castRef<NSDictionary>(
      NSPropertyListSerialization::propertyListWithDataOptionsFormatError(data, NSPropertyListImmutable, &format, &error));
  ASSERT_TRUE(back);
  EXPECT_EQ(format, GetParam());
  EXPECT_TRUE(back->isEqual(everyKind().get())) << back->description();
  // Equality of values does not show the stored type, so the type codes are checked as well: the
  // int 42 comes back as a long long (q), 0.1 as a double (d) and true as a bool (B) instead of
  // the number 1.
  EXPECT_STREQ(castRef<NSNumber>(back->objectForKey("integer"))->objCType(), "q");
  EXPECT_STREQ(castRef<NSNumber>(back->objectForKey("real"))->objCType(), "d");
  EXPECT_STREQ(castRef<NSNumber>(back->objectForKey("yes"))->objCType(), "B");
  EXPECT_EQ(castRef<NSNumber>(back->objectForKey("negative"))->longLongValue(), -7);
  EXPECT_FALSE(castRef<NSMutableDictionary>(back));
}

TEST(NSPropertyListSerializationTest, BinaryDatesKeepTheirFraction) {
  // A quarter is exact in binary floating point, so the result can be compared for equality
  // without a tolerance.
  auto date = NSDate::dateWithTimeIntervalSinceReferenceDate(600000000.25);
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
      NSArray::arrayWithObjects({date}), NSPropertyListBinaryFormat_v1_0, 0, nullptr);
  auto back = castRef<NSArray>(parse(data));
  ASSERT_TRUE(back);
  EXPECT_EQ(castRef<NSDate>(back->firstObject())->timeIntervalSinceReferenceDate(), 600000000.25);
}

// A binary date holds any double; whatever is read can be written again.
TEST(NSPropertyListSerializationTest, DatesAtAndPastTheEdgeOfTheRangeAreReadAsDatesThatCanBeWritten) {
  // The expected values are cut to the signed 32-bit range: 2147483647.5 reads as 2147483647 and
  // -2147483648.5 as -2147483648, while fractions inside the range survive.
  struct Case {
    double stored;
    double read;
  } cases[] = {
      {-1.5, -1.5},
      {600000000.25, 600000000.25},
      {2147483647.5, 2147483647},
      {-2147483648.5, -2147483648},
      {1e300, -2147483648},  // libplist's own conversion turns it negative
      {-1e300, -2147483648},
  };
  for (const Case& c : cases) {
    uint64_t bits = 0;
    std::memcpy(&bits, &c.stored, sizeof bits);
    // 0x33 marks a date, whose eight bytes are a big-endian double. The loop therefore starts with
    // the top byte at shift 56 and ends with the lowest at shift 0, whatever the byte order of the
    // machine.
    std::string date = "\x33";
    for (int shift = 56; shift >= 0; shift -= 8) date += char((bits >> shift) & 0xFF);
    auto read = castRef<NSDate>(parse(bytesOf(binaryPlist({date}))));
    ASSERT_TRUE(read) << c.stored;
    EXPECT_EQ(read->timeIntervalSinceReferenceDate(), c.read) << c.stored;
    // The date just read is written again in both formats, which covers the values that were cut
    // to the range too.
    for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
      EXPECT_TRUE(NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(read, format, 0, nullptr))
          << c.stored;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
                         testing::Values(NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0));

TEST(NSPropertyListSerializationTest, MutabilityOptionsChooseMutableContainersAndLeaves) {
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
      NSDictionary::dictionaryWithEntries({{"list", NSArray::arrayWithObjects({"a"})}}), NSPropertyListBinaryFormat_v1_0,
      0, nullptr);
  // With mutable containers, both the outer dictionary and the array nested in it must be mutable,
  // while the string inside keeps its immutable type. Only the containers-and-leaves option
  // changes the string.
  auto containers = castRef<NSDictionary>(parse(data, nullptr, NSPropertyListMutableContainers));
  ASSERT_TRUE(castRef<NSMutableDictionary>(containers));
  EXPECT_TRUE(castRef<NSMutableArray>(containers->objectForKey("list")));
  EXPECT_FALSE(castRef<NSMutableString>(castRef<NSArray>(containers->objectForKey("list"))->firstObject()));
  auto leaves = castRef<NSDictionary>(parse(data, nullptr, NSPropertyListMutableContainersAndLeaves));
  EXPECT_TRUE(castRef<NSMutableString>(castRef<NSArray>(leaves->objectForKey("list"))->firstObject()));
}

TEST(NSPropertyListSerializationTest, RefusesToWriteWhatIsNotAPropertyList) {
  // An array that holds itself has no end, so the writer has to detect the cycle instead of
  // following it.
  auto selfContaining = NSMutableArray::array();
  selfContaining->addObject(selfContaining);
  std::vector<id> cases = {
      NSArray::arrayWithObjects({NSNull::null()}),
      NSArray::arrayWithObjects({NSDate::distantFuture()}),
      NSDictionary::dictionaryWithEntries({{1, "numeric key"}}),
      selfContaining,
      nullptr,
  };
  // Each refused object must fail in two ways that agree: writing gives no data but an error with
  // the write code, and the validity check answers false. The null object at the end of the list
  // follows the same rule.
  for (const id& object : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
        object, NSPropertyListBinaryFormat_v1_0, 0, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
    EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(object, NSPropertyListXMLFormat_v1_0));
  }
  // Emptying the array breaks its reference to itself; otherwise the reference count would never
  // reach zero and the array would leak.
  selfContaining->removeAllObjects();
}

// ---- hostile input --------------------------------------------------------------------------

TEST(NSPropertyListSerializationTest, HostileInputAnswersNilWithAnError) {
  // The 100000 arrays are opened and never closed, so the reader meets the depth before it can
  // find that the text is cut short.
  std::string deepXML = "<plist>";
  for (int i = 0; i < 100000; ++i) deepXML += "<array>";
  // The data object whose bytes are copied is a temporary that lives until the end of this
  // statement, so the pointer stays valid while the string is built. The length comes from a
  // second write of the same value.
  std::string valid = std::string(
      static_cast<const char*>(NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
                                   everyKind(), NSPropertyListBinaryFormat_v1_0, 0, nullptr)
                                   ->bytes()),
      NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(everyKind(), NSPropertyListBinaryFormat_v1_0,
                                                                         0, nullptr)
          ->length());
  std::string badOffset = binaryPlist({"\x51" "a"});
  // The trailer takes the last 32 bytes, so the byte just before it is the last one of the offset
  // table.
  badOffset[badOffset.size() - 32 - 1] = char(0x7F);  // the only object "lies" inside the offset table
  // Most binary cases are tiny object lists. A1 05 is an array whose one reference names object 5
  // in a list of one, and 5F 10 7F announces 127 characters where three follow. Literals are
  // split, as in "\x51" "a", so that the letter is not read as part of the hex escape. Keys with
  // zero bytes pass an explicit length, since a string built from a plain literal would end at the
  // first zero.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "bplist99" + valid.substr(8)},
      {"truncated binary", valid.substr(0, valid.size() / 2)},
      {"trailer only", valid.substr(valid.size() - 32)},
      {"object offset out of range", badOffset},
      {"reference out of range", binaryPlist({"\xA1\x05"})},
      {"array containing itself", binaryPlist({"\xA1\x00"})},
      {"two arrays containing each other", binaryPlist({"\xA1\x01", "\xA1\x00"})},
      {"string running past the data", binaryPlist({"\x5F\x10\x7F" "abc"})},
      {"bad marker", binaryPlist({"\x70"})},
      {"dictionary keyed by a number", binaryPlist({"\xD1\x01\x02", "\x10\x05", "\x51" "a"})},
      {"dictionary key holding NUL", binaryPlist({"\xD1\x01\x02", std::string("\x52" "a\0", 3), "\x51" "a"})},
      {"UTF-16 dictionary key holding NUL", binaryPlist({"\xD1\x01\x02", std::string("\x61\0\0", 3), "\x51" "a"})},
      {"deep binary nesting", nestedArrays(100000, 1)},
      {"exponential sharing", nestedArrays(60, 2)},
      {"deep XML nesting", deepXML},
      {"truncated XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b"},
      {"garbage", "this is not a property list"},
      {"invalid UTF-8 string", "<plist><string>\xC3\x28</string></plist>"},
      // libplist would stop the program on these keys.
      {"UTF-16 key holding U+0000", binaryPlist({"\xD1\x01\x02", std::string("\x62\x00\x00\x00\xE9", 5), "\x10\x01"})},
      {"ASCII key holding U+0000", binaryPlist({"\xD1\x01\x02", std::string("\x52" "a\0", 3), "\x10\x01"})},
  };
  // A null value alone is not enough: the error must be set and carry the read code, whichever
  // stage refused the bytes.
  for (const auto& test : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(parse(bytesOf(test.bytes), &error)) << test.name;
    ASSERT_TRUE(error) << test.name;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << test.name;
  }
}

// A binary array object of up to 14 four-byte references.
std::string arrayObject(const std::vector<uint32_t>& references) {
  // The count shares the marker byte with the type, so two references give 0xA2. Fifteen would
  // turn the low half into 0xF, which has another meaning, hence the limit of 14.
  std::string array(1, char(0xA0 | references.size()));
  for (uint32_t next : references) array += {char(next >> 24), char(next >> 16), char(next >> 8), char(next)};
  return array;
}

// The most containers on a path down from the value, itself included.
size_t depthOf(const id& value) {
  // Takes the deepest child and adds one for the container itself. For an array holding an empty
  // array and a text, the children give 1 and 0, so the result is 2. A dictionary's keys are not
  // counted, just its values.
  size_t deepest = 0;
  if (auto array = castRef<NSArray>(value)) {
    for (const id& element : *array) deepest = std::max(deepest, depthOf(element));
    return deepest + 1;
  }
  if (auto dictionary = castRef<NSDictionary>(value)) {
    for (const auto& [key, element] : *dictionary) deepest = std::max(deepest, depthOf(element));
    return deepest + 1;
  }
  return 0;
}

// Depth counts containers, empty ones too; a leaf adds none. In both formats a list of exactly
// the maximum depth reads and one level more is refused, whatever path reaches the deepest level.
TEST(NSPropertyListSerializationTest, DepthLimitAcceptsExactlyItsMaximumAndRefusesOneMore) {
  // Taken from the guard itself, so the test follows the limit if that changes.
  const size_t limit = PropertyListGuard::kMaxDepth;
  auto repeat = [](const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  // Each builder must return bytes whose deepest path holds exactly the given number of
  // containers; the check with depthOf relies on it.
  struct Shape {
    const char* name;
    std::function<std::string(size_t levels)> bytes;
  };
  const Shape shapes[] = {
      {"binary, empty array innermost",
       [](size_t levels) {
         std::vector<std::string> objects;
         // One array fewer than levels, since the empty array added after the loop is the last
         // container. For 3 levels, object 0 refers to 1, 1 refers to 2, and 2 is empty.
         for (size_t i = 0; i + 1 < levels; ++i) objects.push_back(arrayObject({uint32_t(i + 1)}));
         objects.push_back(arrayObject({}));
         return binaryPlist(objects, 0, 4);
       }},
      {"binary, text innermost",
       [](size_t levels) {
         std::vector<std::string> objects;
         // Here all the levels are arrays that refer onward, because the text at the end adds no
         // depth. For 3 levels, object 2 refers to the text at index 3.
         for (size_t i = 0; i < levels; ++i) objects.push_back(arrayObject({uint32_t(i + 1)}));
         objects.push_back("\x51" "a");
         return binaryPlist(objects, 0, 4);
       }},
      {"binary, shared subtree met first near the top",
       [](size_t levels) {
         // 0: [1, 11]; 1..10: a chain of ten arrays; 11..: a chain down to object 1 again.
         std::vector<std::string> objects{arrayObject({1, 11})};
         // Objects 1 to 9 each refer to the next and object 10 is empty, so this chain is ten
         // containers deep. The root reaches it first directly, at depth 2.
         for (uint32_t i = 1; i < 10; ++i) objects.push_back(arrayObject({i + 1}));
         objects.push_back(arrayObject({}));
         // The root, this second chain and the ten shared arrays add up to 1 + (levels - 11) + 10
         // = levels. The shape needs more than 11 levels, since the root refers to object 11.
         const size_t chain = levels - 11;
         for (size_t i = 0; i < chain; ++i) {
           // Before the push, objects.size() is the index of the array being added, so the next
           // one is size + 1. The last array refers back to object 1, which is then reached far
           // deeper than at first; remembering just its first depth would miss the true total.
           objects.push_back(arrayObject({i + 1 < chain ? uint32_t(objects.size() + 1) : 1u}));
         }
         return binaryPlist(objects, 0, 4);
       }},
      {"XML, empty array innermost",
       [&](size_t levels) {
         // The self-closing array is the last level, so only levels - 1 pairs surround it.
         return "<plist>" + repeat("<array>", levels - 1) + "<array/>" + repeat("</array>", levels - 1) + "</plist>";
       }},
      {"XML, text innermost",
       [&](size_t levels) {
         // Dictionaries stand in for arrays here, so the limit is checked for both kinds of
         // container.
         return "<plist>" + repeat("<dict><key>k</key>", levels) + "<string>a</string>" + repeat("</dict>", levels) +
                "</plist>";
       }},
  };
  for (const Shape& shape : shapes) {
    for (size_t levels : {limit, limit + 1}) {
      SCOPED_TRACE(testing::Message() << shape.name << ", " << levels << " levels");
      Ref<NSError> error;
      const id value = parse(bytesOf(shape.bytes(levels)), &error);
      // A read at the limit must also keep its full depth; a reader that silently dropped the
      // innermost level would fail the comparison.
      if (levels <= limit) {
        ASSERT_TRUE(value) << error->description();
        EXPECT_EQ(depthOf(value), levels);
      } else {
        EXPECT_FALSE(value);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
      }
    }
  }
  // Writing holds to the same limit, so whatever is written reads back.
  for (size_t levels : {limit, limit + 1}) {
    // One empty array already has depth 1, so the loop starts at 1 and wraps it levels - 1 times.
    id nested = NSArray::array();
    for (size_t i = 1; i < levels; ++i) nested = NSArray::arrayWithObject(nested);
    for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
      const auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(nested, format, 0, nullptr);
      EXPECT_EQ(bool(data), levels <= limit) << levels;
      if (data) {
        EXPECT_EQ(depthOf(parse(data)), levels);
      }
    }
  }
}

class DamagedPropertyList : public testing::TestWithParam<NSPropertyListFormat> {};

// Every shortened form and every byte set to a few telling values: nil with an error or a value,
// never a crash.
TEST_P(DamagedPropertyList, EveryDamagedByteOrLengthIsSurvived) {
  auto data = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(everyKind(), GetParam(), 0, nullptr);
  std::string valid(static_cast<const char*>(data->bytes()), data->length());
  // A damaged file may still be a readable list, for instance when a letter in a text changed, so
  // either a value or an error counts. Neither of them together is the failure.
  auto survives = [](const std::string& bytes) {
    Ref<NSError> error;
    return parse(bytesOf(bytes), &error) || error;
  };
  // Runs from no bytes at all to one byte short of the whole.
  for (size_t length = 0; length < valid.size(); ++length) EXPECT_TRUE(survives(valid.substr(0, length))) << length;
  for (size_t at = 0; at < valid.size(); ++at) {
    // Each position is tried with each value on a fresh copy, so just one byte differs from the
    // valid data at a time. Zero and 0xFF are the extremes of a byte, and '<' opens a tag in XML.
    for (char value : {'\x00', '\x0F', '<', '\x7F', '\xFF'}) {
      std::string damaged = valid;
      damaged[at] = value;
      EXPECT_TRUE(survives(damaged)) << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedPropertyList,
                         testing::Values(NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0));

// ---- files ----------------------------------------------------------------------------------

class PropertyListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("plistfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(PropertyListFileTest, FilesAnswerOnlyTheirTopType) {
  // The two writes differ in the last argument, so both ways of writing are read back below.
  ASSERT_TRUE(PropertyListFile::writeToFileAtomically(everyKind(), path("dict.plist"), true));
  ASSERT_TRUE(PropertyListFile::writeToFileAtomically(NSArray::arrayWithObjects({1, 2}), path("list.plist"), false));
  EXPECT_TRUE(PropertyListFile::dictionaryWithContentsOfFile(path("dict.plist"))->isEqual(everyKind().get()));
  // The file exists and is sound, but its top value is a dictionary, so asking for an array gives
  // null instead of a converted value.
  EXPECT_FALSE(PropertyListFile::arrayWithContentsOfFile(path("dict.plist")));
  EXPECT_EQ(PropertyListFile::arrayWithContentsOfFile(path("list.plist"))->count(), 2u);
  EXPECT_FALSE(PropertyListFile::dictionaryWithContentsOfFile(path("list.plist")));
  EXPECT_FALSE(PropertyListFile::dictionaryWithContentsOfFile(path("missing.plist")));
  Ref<NSError> error;
  EXPECT_FALSE(PropertyListFile::propertyListWithContentsOfFile(path("missing.plist"), NSPropertyListImmutable, &error));
  // A missing file reports the system's own code, not the read error that damaged contents give.
  EXPECT_EQ(error->code(), ENOENT);
}

}  // namespace
