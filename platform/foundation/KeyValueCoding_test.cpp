/*
 * Exercises key-value coding on a test class that has a property for each supported kind of
 * scalar, a structure and two object references, plus a bare method and a bare instance variable.
 * The registration block gives the runtime the metadata that key lookup depends on, so every key
 * used below goes through it rather than through C++ names. The tests write by key and read back
 * by key or through the C++ accessor, then compare text, type codes and captured log lines. Later
 * tests move on to key paths, dictionaries and arrays.
 */
#include "platform/foundation/KeyValueCoding.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSSortDescriptor.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/runtime/ClassBuilder.h"

struct kvvec3_s {
  float x, y, z;
};
// The field types are listed in declaration order; the tests expect the encoding {kvvec3_s=fff}
// from this.
BOPBOP_STRUCT(kvvec3_s, float, float, float);

namespace {

class KVThing : public NSObject {
  BOPBOP_CLASS(KVThing, NSObject)

  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  char grade() const { return grade_; }
  void setGrade(char grade) { grade_ = grade; }
  unsigned char level() const { return level_; }
  void setLevel(unsigned char level) { level_ = level; }
  short offset() const { return offset_; }
  void setOffset(short offset) { offset_ = offset; }
  int score() const { return score_; }
  void setScore(int score) { score_ = score; }
  unsigned flags() const { return flags_; }
  void setFlags(unsigned flags) { flags_ = flags; }
  long long total() const { return total_; }
  void setTotal(long long total) { total_ = total; }
  float alpha() const { return alpha_; }
  void setAlpha(float alpha) { alpha_ = alpha; }
  double time() const { return time_; }
  void setTime(double time) { time_ = time; }
  kvvec3_s position() const { return position_; }
  void setPosition(kvvec3_s position) { position_ = position; }
  Ref<NSString> title() const { return title_; }
  void setTitle(Ref<NSString> title) { title_ = std::move(title); }
  Ref<KVThing> child() const { return child_; }
  void setChild(Ref<KVThing> child) { child_ = std::move(child); }
  int readOnlyCount() const { return 7; }
  // The platform's isKey form, found without a declared property.
  bool isEnabled() const { return true; }

  // Public so that a test can read it directly and confirm that a write by key reached the field
  // itself.
  int hiddenCounter_ = 3;

 private:
  bool visible_ = false;
  char grade_ = 0;
  unsigned char level_ = 0;
  short offset_ = 0;
  int score_ = 0;
  unsigned flags_ = 0;
  long long total_ = 0;
  float alpha_ = 0;
  double time_ = 0;
  kvvec3_s position_{};
  Ref<NSString> title_;
  Ref<KVThing> child_;
};

BOPBOP_REGISTER(KVThing) {
  // The getter is named because it differs from the key: the key is visible, the method isVisible.
  cls.property<&KVThing::isVisible, &KVThing::setVisible>("visible", {.getter = "isVisible"});
  cls.property<&KVThing::grade, &KVThing::setGrade>("grade");
  cls.property<&KVThing::level, &KVThing::setLevel>("level");
  cls.property<&KVThing::offset, &KVThing::setOffset>("offset");
  cls.property<&KVThing::score, &KVThing::setScore>("score");
  cls.property<&KVThing::flags, &KVThing::setFlags>("flags");
  cls.property<&KVThing::total, &KVThing::setTotal>("total");
  cls.property<&KVThing::alpha, &KVThing::setAlpha>("alpha");
  cls.property<&KVThing::time, &KVThing::setTime>("time");
  cls.property<&KVThing::position, &KVThing::setPosition>("position");
  cls.property<&KVThing::title, &KVThing::setTitle>("title", {.storage = PropertyStorage::Copy});
  cls.property<&KVThing::child, &KVThing::setChild>("child");
  // Without a second accessor the property has no setter, which is what the refused write to
  // readOnlyCount relies on.
  cls.property<&KVThing::readOnlyCount>("readOnlyCount");
  // Registered as a plain method, so the key enabled is found by the "is" form after getEnabled
  // and enabled have both failed.
  cls.method<&KVThing::isEnabled>("isEnabled");
  // The registered name, not the C++ one, is what lookup compares: the key hiddenCounter matches
  // _hiddenCounter, the first variable name tried.
  cls.instanceVariable<&KVThing::hiddenCounter_>("_hiddenCounter");
}

// Each row is written by key, read back by key, and compared both as text and by type code. The
// type code shows that the value comes back in the property's type, not in the type it was
// supplied in.
TEST(KeyValueCodingTest, BoxesAndUnboxesEveryScalarAndStructure) {
  struct Case {
    const char* key;
    id value;
    const char* code;
    const char* description;
  };
  // Conversions follow the property: 65.7 becomes the char 65, and -2.9 is cut toward zero to -2.
  // 4000000000 does not fit a signed 32-bit integer, and 1 << 40 needs 64 bits, so a narrower path
  // on the way in or out would change the text.
  const Case cases[] = {
      {"visible", NSNumber::numberWithInt(1), "B", "1"},
      {"grade", NSNumber::numberWithDouble(65.7), "c", "65"},
      {"level", NSNumber::numberWithInt(255), "C", "255"},
      {"offset", NSNumber::numberWithInt(-12), "s", "-12"},
      {"score", NSNumber::numberWithDouble(-2.9), "i", "-2"},
      {"flags", NSNumber::numberWithUnsignedInt(4000000000u), "I", "4000000000"},
      {"total", NSNumber::numberWithLongLong(1LL << 40), "q", "1099511627776"},
      {"alpha", NSNumber::numberWithDouble(0.5), "f", "0.5"},
      {"time", NSNumber::numberWithFloat(0.25f), "d", "0.25"},
      {"score", "42abc"_ns, "i", "42"},  // a string is read by its numeric text
      {"position", NSValue::valueWithValue(kvvec3_s{1, 2.5f, -3}), "{kvvec3_s=fff}", "{1, 2.5, -3}"},
  };
  for (const Case& c : cases) {
    // A new object per row keeps one score row from seeing the value left by the other.
    auto thing = makeRef<KVThing>();
    thing->setValueForKey(c.value, c.key);
    id read = thing->valueForKey(c.key);
    ASSERT_TRUE(read) << c.key;
    EXPECT_EQ(read->description(), c.description) << c.key;
    auto number = castRef<NSNumber>(read);
    auto value = castRef<NSValue>(read);
    // A structure is not an NSNumber, so its code comes from NSValue. If the result were neither,
    // the empty string would match no row.
    EXPECT_STREQ(number ? number->objCType() : value ? value->objCType() : "", c.code) << c.key;
  }
}

// Covers the different routes a key can take: property accessors, a getter without a setter, a
// method found by its name form, and an instance variable with no accessor at all.
TEST(KeyValueCodingTest, ObjectsAccessorFormsAndInstanceVariables) {
  auto thing = makeRef<KVThing>();
  thing->setValueForKey("hello"_ns, "title");
  EXPECT_EQ(thing->title()->utf8(), "hello");
  EXPECT_EQ(thing->valueForKey("title")->description(), "hello");
  EXPECT_EQ(thing->valueForKey("readOnlyCount")->description(), "7");
  EXPECT_EQ(thing->valueForKey("enabled")->description(), "1");
  EXPECT_EQ(thing->valueForKey("hiddenCounter")->description(), "3");
  thing->setValueForKey(NSNumber::numberWithInt(11), "hiddenCounter");
  EXPECT_EQ(thing->hiddenCounter_, 11);
  // Nil is a legitimate value for an object property: the class check is skipped for it and the
  // setter stores nil. For a scalar, nil is refused instead.
  thing->setValueForKey(nullptr, "title");
  EXPECT_FALSE(thing->title());
}

// Five calls fail in five different ways, and each leaves one log line; the final comparison also
// fixes their order. Score and title must still hold what was set beforehand.
TEST(KeyValueCodingTest, MisfitsAreLoggedAndIgnored) {
  NSLogCapture log;
  auto thing = makeRef<KVThing>();
  thing->setScore(5);
  thing->setTitle("kept"_ns);
  thing->setValueForKey(nullptr, "score");
  // A number is an object and unboxes as one, so it is the declared class of the property that
  // stops it before the setter runs.
  thing->setValueForKey(NSNumber::numberWithInt(3), "title");
  // No setter is returned for a read-only property and no instance variable is registered under a
  // matching name, so the write ends as an undefined key.
  thing->setValueForKey(NSNumber::numberWithInt(3), "readOnlyCount");
  // Text can be read as a number but not as a structure, so unboxing itself fails here.
  thing->setValueForKey("x"_ns, "position");
  EXPECT_FALSE(thing->valueForKey("missing"));
  EXPECT_EQ(thing->score(), 5);
  EXPECT_EQ(thing->title()->utf8(), "kept");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[<KVThing> setNilValueForKey]: could not set nil as the value for the key score.",
                             "[<KVThing> setValue:forKey:]: the key title wants a NSString, not a NSNumber.",
                             "[<KVThing> setValue:forUndefinedKey:]: this class is not key value coding-compliant "
                             "for the key readOnlyCount.",
                             "[<KVThing> setValue:forKey:]: a NSString cannot be the value of the key position "
                             "(type {kvvec3_s=fff}).",
                             "[<KVThing> valueForUndefinedKey:]: this class is not key value coding-compliant for "
                             "the key missing.",
                         }));
}

TEST(KeyValueCodingTest, KeyPathsThroughObjectsAndDictionaries) {
  auto thing = makeRef<KVThing>();
  thing->setChild(makeRef<KVThing>());
  // The path is followed to the child and the last key is written there; the outer object's own
  // score is not involved.
  thing->setValueForKeyPath(NSNumber::numberWithInt(9), "child.score");
  EXPECT_EQ(thing->child()->score(), 9);
  EXPECT_EQ(thing->valueForKeyPath("child.score")->description(), "9");
  auto settings = NSMutableDictionary::dictionaryWithEntries({{"thing", thing}, {"name", "x"}});
  // The first key is looked up in the dictionary and the remaining ones on the objects reached
  // from it.
  EXPECT_EQ(settings->valueForKeyPath("thing.child.score")->description(), "9");
  EXPECT_EQ(settings->valueForKey("name")->description(), "x");
  // A missing first key gives nil for the whole path.
  EXPECT_FALSE(settings->valueForKeyPath("nothing.here"));
  // A path without a dot acts as a single key.
  settings->setValueForKeyPath("y"_ns, "name");
  EXPECT_EQ(settings->objectForKey("name")->description(), "y");
}

TEST(KeyValueCodingTest, ArraysCollectValuesAndSortByKey) {
  auto words = NSArray::arrayWithObjects({"pear", "Apple", "fig"});
  // An array passes the key to its elements and collects the answers in order: pear 4, Apple 5,
  // fig 3.
  EXPECT_EQ(words->valueForKey("length")->description(), "(\n    4,\n    5,\n    3\n)");
  // The false asks for descending order, so lengths 5, 4, 3 give Apple, pear, fig.
  auto byLength = NSArray::arrayWithObjects({makeRef<NSSortDescriptor>("length", false)});
  EXPECT_EQ(words->sortedArrayUsingDescriptors(byLength)->componentsJoinedByString(",")->utf8(), "Apple,pear,fig");
}

}  // namespace
