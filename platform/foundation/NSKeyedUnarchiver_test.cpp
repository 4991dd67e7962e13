/*
 * Checks that the unarchiver reads archives whose object table holds bare values, and that it
 * refuses classes that are unknown or not allowed. The helpers build a small archive as a libplist
 * tree, serialize it and hand the bytes to the public one-call readers. Tests alter single slots
 * of the table before serializing, so they depend on the fixed order foreignArchive uses: null at
 * 0, root at 1, class entry at 2.
 */
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyListTree.h"

// Archives laid out as other archivers write them, built node by node: every value of the root
// dictionary is a bare property-list value in "$objects", where ours would write dates as
// class-tagged objects.

namespace {

// Builds the table entry that a "$class" UID points to. The unarchiver looks the class up by
// "$classname" alone.
plist_t classDescription(const char* name) {
  plist_t entry = plist_new_dict();
  plist_dict_set_item(entry, "$classname", plist_new_string(name));
  plist_t classes = plist_new_array();
  plist_array_append_item(classes, plist_new_string(name));
  plist_array_append_item(classes, plist_new_string("NSObject"));
  plist_dict_set_item(entry, "$classes", classes);
  return entry;
}

// "$objects": "$null", the root dictionary, its class, then a key and a value per entry. The
// values are taken over.
plist_t foreignArchive(const std::vector<std::pair<std::string, plist_t>>& entries) {
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t root = plist_new_dict(), keys = plist_new_array(), values = plist_new_array();
  // Both lists are attached while still empty and filled in the loop below through the same
  // pointers.
  plist_dict_set_item(root, "NS.keys", keys);
  plist_dict_set_item(root, "NS.objects", values);
  // Refers to the slot after the root, which the class entry takes two statements later; the order
  // of these appends fixes the number.
  plist_dict_set_item(root, "$class", plist_new_uid(2));
  plist_array_append_item(objects, root);
  plist_array_append_item(objects, classDescription("NSDictionary"));
  for (const auto& [key, value] : entries) {
    // The current size of the table is the index the next append will get, so the UID has to be
    // made before its object is added. The first entry's key is 3 and its value 4, the second
    // entry's are 5 and 6.
    plist_array_append_item(keys, plist_new_uid(plist_array_get_size(objects)));
    plist_array_append_item(objects, plist_new_string(key.c_str()));
    plist_array_append_item(values, plist_new_uid(plist_array_get_size(objects)));
    plist_array_append_item(objects, value);
  }
  plist_t archive = plist_new_dict();
  plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(archive, "$version", plist_new_uint(100000));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(archive, "$top", top);
  plist_dict_set_item(archive, "$objects", objects);
  return archive;
}

Ref<NSData> bytesOf(plist_t archive, PropertyListEncoding encoding) {
  const std::vector<uint8_t> bytes = PropertyListTree(archive).serialize(encoding);
  return NSData::dataWithBytes(bytes.data(), bytes.size());
}

const char* nameOf(PropertyListEncoding encoding) { return encoding == PropertyListEncoding::XML ? "XML" : "binary"; }

// The tests on bare values run over both encodings, since a value may be stored differently in
// each.
constexpr PropertyListEncoding kEncodings[] = {PropertyListEncoding::Binary, PropertyListEncoding::XML};

TEST(NSKeyedUnarchiverTest, BarePlainValuesInTheObjectTableStandForThemselves) {
  const std::string accented = "caf\u00e9 \u266a";  // UTF-16 in a binary list
  // The node is a function rather than a ready-made value because foreignArchive takes its values
  // over, and each encoding needs a fresh set. Among the cases, 2^40 does not fit in 32 bits,
  // uint64_t(-5) must come back as a signed -5, and the empty string and empty data must come back
  // as objects, not as nil.
  const struct Case {
    const char* key;
    plist_t (*node)();
    id expected;
  } cases[] = {
      {"date", [] { return plist_new_date(3600, 0); }, NSDate::dateWithTimeIntervalSinceReferenceDate(3600)},
      {"old date", [] { return plist_new_date(-86400, 0); }, NSDate::dateWithTimeIntervalSinceReferenceDate(-86400)},
      {"data", [] { return plist_new_data("\x01\x02\x03", 3); }, NSData::dataWithBytes("\x01\x02\x03", 3)},
      {"no data", [] { return plist_new_data("", 0); }, NSData::dataWithBytes("", 0)},
      {"true", [] { return plist_new_bool(1); }, NSNumber::numberWithBool(true)},
      {"false", [] { return plist_new_bool(0); }, NSNumber::numberWithBool(false)},
      {"integer", [] { return plist_new_uint(uint64_t(1) << 40); }, NSNumber::numberWithLongLong(1LL << 40)},
      {"negative", [] { return plist_new_uint(uint64_t(-5)); }, NSNumber::numberWithLongLong(-5)},
      {"real", [] { return plist_new_real(2.5); }, NSNumber::numberWithDouble(2.5)},
      {"text", [] { return plist_new_string("caf\u00e9 \u266a"); }, NSString::stringWithUTF8String(accented)},
      {"no text", [] { return plist_new_string(""); }, NSString::stringWithUTF8String("")},
  };
  for (PropertyListEncoding encoding : kEncodings) {
    SCOPED_TRACE(nameOf(encoding));
    std::vector<std::pair<std::string, plist_t>> entries;
    for (const Case& c : cases) entries.emplace_back(c.key, c.node());
    Ref<NSError> error;
    const auto root =
        castRef<NSDictionary>(NSKeyedUnarchiver::unarchiveObjectWithData(bytesOf(foreignArchive(entries), encoding), &error));
    ASSERT_TRUE(root) << error->description();
    // Catches an entry that was added or lost, which looking up the expected keys alone would not
    // fully show.
    EXPECT_EQ(root->count(), std::size(cases));
    for (const Case& c : cases) {
      const id value = root->objectForKey(c.key);
      ASSERT_TRUE(value) << c.key;
      // The class is compared apart from the value, so a boolean that came back as some other
      // equal number class would still be caught.
      EXPECT_EQ(value->objectClass(), c.expected->objectClass()) << c.key;
      EXPECT_TRUE(value->isEqual(c.expected.get())) << c.key << ": " << value->description();
    }
  }
}

TEST(NSKeyedUnarchiverTest, BareRootDateAnswersWhereDatesAreAllowed) {
  for (PropertyListEncoding encoding : kEncodings) {
    SCOPED_TRACE(nameOf(encoding));
    // With no entries the table holds just the null, the root dictionary and its class entry.
    plist_t archive = foreignArchive({});
    plist_t objects = plist_dict_get_item(archive, "$objects");
    // Slot 1 is what "root" in "$top" points to, so the date becomes the root and the class entry
    // in slot 2 is no longer referred to.
    plist_array_set_item(objects, plist_new_date(7200, 0), 1);  // the root itself is a bare date
    const auto data = bytesOf(archive, encoding);
    const id date = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(castRef<NSDate>(date));
    EXPECT_EQ(castRef<NSDate>(date)->timeIntervalSinceReferenceDate(), 7200);
    // The same bytes are read under two lists: one naming the date's class, which must give an
    // object, and one naming only the string class, which must give nil and an error.
    EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData({NSDate::staticClass()}, data));
    Ref<NSError> error;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData({NSString::staticClass()}, data, &error));
    ASSERT_TRUE(error);
    // Looks for part of the message, so the test shows that the allowed list caused the refusal
    // and not some other fault in the archive.
    EXPECT_NE(error->localizedDescription()->utf8().find("is not among the allowed classes"), std::string::npos);
  }
}

TEST(NSKeyedUnarchiverTest, UnknownClassIsNamedInTheError) {
  plist_t archive = foreignArchive({});
  // The root dictionary still refers to slot 2, which now names a class that is not registered.
  // The lookup fails before the empty key and value lists are read.
  plist_array_set_item(plist_dict_get_item(archive, "$objects"), classDescription("BBHNoSuchChart"), 2);
  Ref<NSError> error;
  EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(bytesOf(archive, PropertyListEncoding::Binary), &error));
  ASSERT_TRUE(error);
  // The name has to appear in the message, so that a reader of the error can tell which class was
  // not found.
  EXPECT_NE(error->localizedDescription()->utf8().find("an object names the unknown class \"BBHNoSuchChart\""),
            std::string::npos)
      << error->localizedDescription()->utf8();
}

}  // namespace
