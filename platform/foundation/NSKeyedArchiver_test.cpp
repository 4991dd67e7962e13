/*
 * Checks archives from three sides: written and read back by archiver and unarchiver, opened as a
 * plain property list (and by Python) to inspect the layout, and written by hand as XML to give
 * the unarchiver input from elsewhere. Two coded classes carry the data: a song holds notes, and
 * notes may share a partner, so lists, plain values and shared references meet in one graph. The
 * last group gives broken or unfit input to both sides and expects nil together with an error.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FileData.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/runtime/ClassBuilder.h"

// ---- coded classes of the tests -------------------------------------------------------------

class ArchiveTestNote : public NSObject, public NSCoding {
  // Has a field for each kind of keyed value these tests encode, so a single note exercises them
  // all. encodeWithCoder and initWithCoder must agree on keys and types, because the reader
  // refuses a key that holds the wrong kind of value.
  BOPBOP_CLASS(ArchiveTestNote, NSObject)

  int32_t lane = 0;
  int64_t ticks = 0;
  bool held = false;
  float margin = 0;
  double time = 0;
  std::vector<uint8_t> bytes;
  Ref<NSString> text;
  Ref<ArchiveTestNote> partner;
  // Travels in the archive and makes initWithCoder return false, which stands for a class
  // rejecting its own data.
  bool refuse = false;
  bool timed = false;  // the archive held a time

  void encodeWithCoder(NSCoder* coder) const override {
    coder->encodeInt32ForKey(lane, "lane");
    coder->encodeInt64ForKey(ticks, "ticks");
    coder->encodeBoolForKey(held, "held");
    coder->encodeFloatForKey(margin, "margin");
    coder->encodeDoubleForKey(time, "time");
    coder->encodeBytesLengthForKey(bytes.data(), bytes.size(), "bytes");
    coder->encodeObjectForKey(text, "text");
    coder->encodeObjectForKey(partner, "partner");
    // The leading "$" is deliberate: the archive uses it for its own entries, so this key is
    // stored as "$$refuse" and cannot clash with them.
    coder->encodeBoolForKey(refuse, "$refuse");
  }
  bool initWithCoder(NSCoder* coder) override {
    lane = coder->decodeInt32ForKey("lane");
    ticks = coder->decodeInt64ForKey("ticks");
    held = coder->decodeBoolForKey("held");
    margin = coder->decodeFloatForKey("margin");
    time = coder->decodeDoubleForKey("time");
    // A missing time also decodes as 0, so its presence is asked for separately.
    timed = coder->containsValueForKey("time");
    NSUInteger length = 0;
    const uint8_t* data = coder->decodeBytesForKeyReturnedLength("bytes", &length);
    bytes.assign(data, data + length);
    // The class named here is a requirement: an object of another class makes the decoding fail.
    text = coder->decodeObjectOfClassForKey<NSString>("text");
    partner = coder->decodeObjectOfClassForKey<ArchiveTestNote>("partner");
    // A missing key reads as false, so archives written by hand may leave it out.
    return !coder->decodeBoolForKey("$refuse");
  }
};
BOPBOP_REGISTER(ArchiveTestNote) {}

class ArchiveTestSong : public NSObject, public NSCoding {
  BOPBOP_CLASS(ArchiveTestSong, NSObject)

  Ref<NSMutableArray> notes = NSMutableArray::array();

  void encodeWithCoder(NSCoder* coder) const override { coder->encodeObjectForKey(notes, "notes"); }
  bool initWithCoder(NSCoder* coder) override {
    // Asking for NSArray accepts an immutable array as well; the copy below gives notes back its
    // mutability.
    auto decoded = coder->decodeObjectOfClassForKey<NSArray>("notes");
    notes = NSMutableArray::arrayWithArray(decoded);
    return decoded != nullptr;
  }
};
BOPBOP_REGISTER(ArchiveTestSong) {}

// Registered, but not archivable.
class ArchiveTestPlain : public NSObject {
  // It has no NSCoding base, so objectNode hands it to containerNode, which has no form for it.
  // Being registered separates this case from an unknown class name.
  BOPBOP_CLASS(ArchiveTestPlain, NSObject)
};
BOPBOP_REGISTER(ArchiveTestPlain) {}

namespace {

// A song of three notes; the first two share one partner.
Ref<ArchiveTestSong> makeSong() {
  auto song = makeRef<ArchiveTestSong>();
  auto partner = makeRef<ArchiveTestNote>();
  partner->lane = 9;
  for (int i = 0; i < 3; ++i) {
    auto note = makeRef<ArchiveTestNote>();
    // The values are picked to expose lossy storage. Lanes run -1, 0, 1, covering a negative
    // number and zero; ticks need more than 32 bits; 0.1f and 1/3 use the full precision of their
    // types, so any rounding shows; and the bytes hold 0 and 0xFF, which handling them as text
    // would damage.
    note->lane = i - 1;
    note->ticks = (int64_t(1) << 40) + i;
    note->held = i == 1;
    note->margin = 0.1f;
    note->time = 1.0 / 3.0;
    note->bytes = {0, uint8_t(i), 0xFF};
    note->text = NSString::stringWithFormat("note %d \u00e9", i);
    if (i < 2) note->partner = partner;
    song->notes->addObject(note);
  }
  return song;
}

Ref<ArchiveTestNote> noteAt(const Ref<ArchiveTestSong>& song, NSUInteger index) {
  return castRef<ArchiveTestNote>(song->notes->objectAtIndex(index));
}

std::string uid(int value) { return "<dict><key>CF$UID</key><integer>" + std::to_string(value) + "</integer></dict>"; }

// A keyed archive written by hand, as another implementation would: root is object 1.
Ref<NSData> handArchive(const std::vector<std::string>& objects, const std::string& top = uid(1)) {
  // "$null" takes entry 0, so the first element of objects is UID 1, the second UID 2 and so on;
  // the uid() calls in the tests below count this way.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>$archiver</key><string>NSKeyedArchiver</string>"
                    "<key>$version</key><integer>100000</integer>"
                    "<key>$top</key><dict><key>root</key>" + top + "</dict>"
                    "<key>$objects</key><array><string>$null</string>";
  for (const auto& object : objects) xml += object;
  xml += "</array></dict></plist>";
  return NSData::dataWithBytes(xml.data(), xml.size());
}

std::string classEntry(const std::string& name) {
  return "<dict><key>$classname</key><string>" + name + "</string></dict>";
}

// ---- round trips ----------------------------------------------------------------------------

TEST(NSKeyedArchiverTest, CodedGraphKeepsEveryValueAndItsSharedObject) {
  Ref<NSError> error;
  auto data = NSKeyedArchiver::archivedDataWithRootObject(makeSong(), &error);
  ASSERT_TRUE(data) << error->description();
  auto song = castRef<ArchiveTestSong>(NSKeyedUnarchiver::unarchiveObjectWithData(data, &error));
  ASSERT_TRUE(song) << error->description();
  ASSERT_EQ(song->notes->count(), 3u);
  for (NSUInteger i = 0; i < 3; ++i) {
    auto note = noteAt(song, i);
    EXPECT_EQ(note->lane, int32_t(i) - 1);
    EXPECT_EQ(note->ticks, (int64_t(1) << 40) + int64_t(i));
    EXPECT_EQ(note->held, i == 1);
    // Exact comparison is right: the float was widened to a double and narrowed back, and neither
    // step loses anything.
    EXPECT_EQ(note->margin, 0.1f);
    EXPECT_EQ(note->time, 1.0 / 3.0);
    EXPECT_TRUE(note->timed);
    EXPECT_EQ(note->bytes, (std::vector<uint8_t>{0, uint8_t(i), 0xFF}));
    EXPECT_EQ(note->text->utf8(), "note " + std::to_string(i) + " \u00e9");
  }
  ASSERT_TRUE(noteAt(song, 0)->partner);
  // Comparing addresses proves that there is one shared partner; two equal copies would pass a
  // comparison of values.
  EXPECT_EQ(noteAt(song, 0)->partner.get(), noteAt(song, 1)->partner.get());
  EXPECT_EQ(noteAt(song, 0)->partner->lane, 9);
  EXPECT_FALSE(noteAt(song, 2)->partner);
}

TEST(NSKeyedArchiverTest, WritesThePlatformFormWithEachObjectOnce) {
  auto data = NSKeyedArchiver::archivedDataWithRootObject(makeSong());
  NSPropertyListFormat format{};
  auto archive = castRef<NSDictionary>(NSPropertyListSerialization::propertyListWithDataOptionsFormatError(
      data, NSPropertyListImmutable, &format, nullptr));
  ASSERT_TRUE(archive);
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  EXPECT_EQ(castRef<NSString>(archive->objectForKey("$archiver"))->utf8(), "NSKeyedArchiver");
  EXPECT_EQ(castRef<NSNumber>(archive->objectForKey("$version"))->intValue(), 100000);
  auto objects = castRef<NSArray>(archive->objectForKey("$objects"));
  EXPECT_EQ(castRef<NSString>(objects->firstObject())->utf8(), "$null");
  int notes = 0, songClasses = 0;
  for (const id& object : *objects) {
    auto entry = castRef<NSDictionary>(object);
    if (!entry) continue;
    if (entry->objectForKey("lane")) ++notes;
    if (auto name = castRef<NSString>(entry->objectForKey("$classname")); name && name->utf8() == "ArchiveTestSong") {
      ++songClasses;
      EXPECT_TRUE(castRef<NSArray>(entry->objectForKey("$classes"))
                      ->isEqual(NSArray::arrayWithObjects({"ArchiveTestSong", "NSObject"}).get()));
    }
    // A coded key starting with "$" is kept apart from the archive's own keys.
    if (entry->objectForKey("lane")) {
      EXPECT_TRUE(entry->objectForKey("$$refuse"));
    }
  }
  // Three notes and the one partner that two of them share; stored once per reference, the partner
  // would bring the count to five.
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(songClasses, 1);
}

TEST(NSKeyedArchiverTest, FoundationValuesKeepTheirClassesAndMutability) {
  const uint8_t bytes[] = {1, 2, 3};
  auto mutableData = NSMutableData::data();
  mutableData->appendBytes(bytes, 3);
  // The entries cover the stored forms side by side: bare values, mutable strings and data wrapped
  // in dictionaries, null, a date, sets and nested collections. The key 1 shows that keys need not
  // be strings.
  auto root = NSMutableDictionary::dictionaryWithEntries({
      {1, NSArray::arrayWithObjects({"one", 1.5, true})},
      {"mutable", NSMutableArray::arrayWithObjects({NSMutableString::stringWithString("text"_ns), mutableData})},
      {"data", NSData::dataWithBytes(bytes, 3)},
      {"null", NSNull::null()},
      {"when", NSDate::dateWithTimeIntervalSinceReferenceDate(12.5)},
      {"set", NSSet::setWithObjects({"a", 2})},
      {"mutable set", NSMutableSet::setWithObjects({"b"})},
      {"inner", NSDictionary::dictionaryWithEntries({{"x", -1}})},
  });
  for (NSPropertyListFormat format : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
    auto archiver = makeRef<NSKeyedArchiver>();
    archiver->setOutputFormat(format);
    // The steps of archivedDataWithRootObject are done by hand here; finishEncoding has to come
    // before encodedData, which is nil until then.
    archiver->encodeObjectForKey(root, "root");
    archiver->finishEncoding();
    Ref<NSError> error;
    auto back = castRef<NSMutableDictionary>(NSKeyedUnarchiver::unarchiveObjectWithData(archiver->encodedData(), &error));
    ASSERT_TRUE(back) << error->description();
    EXPECT_TRUE(back->isEqual(root.get())) << back->description();
    // Mutability is checked apart from equality: mutable containers must come back mutable, and
    // immutable ones must not.
    EXPECT_FALSE(castRef<NSMutableArray>(back->objectForKey(NSNumber::numberWithInt(1))));
    auto list = castRef<NSMutableArray>(back->objectForKey("mutable"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(castRef<NSMutableString>(list->objectAtIndex(0)));
    EXPECT_TRUE(castRef<NSMutableData>(list->objectAtIndex(1)));
    EXPECT_FALSE(castRef<NSMutableData>(back->objectForKey("data")));
    EXPECT_EQ(back->objectForKey("null").get(), NSNull::null().get());
    EXPECT_FALSE(castRef<NSMutableSet>(back->objectForKey("set")));
    EXPECT_TRUE(castRef<NSMutableSet>(back->objectForKey("mutable set")));
  }
}

TEST(NSKeyedArchiverTest, ReadsArchivesWrittenByOtherImplementations) {
  // Root: a mutable dictionary {"title": NS.string form, "raw": NS.data form, "list": [7, 2.5, NS.time form],
  // "note": a coded object whose class entry has no "$classes"}.
  auto data = handArchive({
      "<dict><key>NS.keys</key><array>" + uid(2) + uid(3) + uid(4) + uid(5) + "</array>"
      "<key>NS.objects</key><array>" + uid(6) + uid(8) + uid(10) + uid(13) + "</array>"
      "<key>$class</key>" + uid(14) + "</dict>",
      "<string>title</string>", "<string>raw</string>", "<string>list</string>", "<string>note</string>",
      "<dict><key>NS.string</key><string>Song</string><key>$class</key>" + uid(7) + "</dict>",
      classEntry("NSMutableString"),
      "<dict><key>NS.data</key><data>AQID</data><key>$class</key>" + uid(9) + "</dict>",
      classEntry("NSData"),
      "<dict><key>NS.objects</key><array>" + uid(11) + uid(12) + uid(17) + "</array><key>$class</key>" + uid(15) +
          "</dict>",
      "<integer>7</integer>", "<real>2.5</real>",
      "<dict><key>lane</key><integer>4</integer><key>$$refuse</key><false/><key>$class</key>" + uid(16) + "</dict>",
      classEntry("NSMutableDictionary"),
      classEntry("NSArray"),
      "<dict><key>$classname</key><string>ArchiveTestNote</string>"
      "<key>$classes</key><array><string>ArchiveTestNote</string><string>NSObject</string></array></dict>",
      "<dict><key>NS.time</key><real>3600.5</real><key>$class</key>" + uid(18) + "</dict>",
      classEntry("NSDate"),
  });
  // In the list above, the position is the UID: the root's keys are 2 to 5 and its values 6, 8, 10
  // and 13, so "title" pairs with entry 6, whose class is entry 7. References may point forward,
  // as the root's own class at 14 does.
  Ref<NSError> error;
  auto root = castRef<NSMutableDictionary>(NSKeyedUnarchiver::unarchiveObjectWithData(data, &error));
  ASSERT_TRUE(root) << error->description();
  EXPECT_TRUE(castRef<NSMutableString>(root->objectForKey("title")));
  EXPECT_EQ(castRef<NSString>(root->objectForKey("title"))->utf8(), "Song");
  EXPECT_EQ(castRef<NSData>(root->objectForKey("raw"))->description(), "<010203>");
  EXPECT_TRUE(root->objectForKey("list")->isEqual(
      NSArray::arrayWithObjects({7, 2.5, NSDate::dateWithTimeIntervalSinceReferenceDate(3600.5)}).get()));
  auto note = castRef<ArchiveTestNote>(root->objectForKey("note"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->lane, 4);
  // Keys the archive leaves out give nil, zero and a false timed instead of an error.
  EXPECT_FALSE(note->text);
  EXPECT_EQ(note->time, 0.0);
  EXPECT_FALSE(note->timed);
}

// Other archivers may write a whole number as a real; read as an integer it loses its fraction
// toward zero, as a C conversion does.
TEST(NSKeyedUnarchiverTest, RealReadAsAnIntegerTruncatesTowardZero) {
  // Rounding to nearest would turn 2.7 into 3, and rounding down would turn -2.7 into -3 and -0.5
  // into -1; the table rules out both.
  const struct {
    const char* real;
    int32_t lane;
  } cases[] = {{"2.7", 2}, {"-2.7", -2}, {"2.5", 2}, {"-0.5", 0}, {"-3.0", -3}, {"1e3", 1000}};
  for (const auto& c : cases) {
    // The same number is stored for a 32-bit and a 64-bit field, since both conversions have to
    // truncate.
    auto data = handArchive({"<dict><key>lane</key><real>" + std::string(c.real) + "</real><key>ticks</key><real>" +
                                 c.real + "</real><key>$class</key>" + uid(2) + "</dict>",
                             classEntry("ArchiveTestNote")});
    Ref<NSError> error;
    auto note = castRef<ArchiveTestNote>(NSKeyedUnarchiver::unarchiveObjectWithData(data, &error));
    ASSERT_TRUE(note) << c.real << ": " << error->description();
    EXPECT_EQ(note->lane, c.lane) << c.real;
    EXPECT_EQ(note->ticks, c.lane) << c.real;
  }
}

// Python's plistlib knows UIDs; it follows the archive's references on its own.
TEST(NSKeyedArchiverTest, IndependentReaderFollowsTheArchive) {
  auto path = std::filesystem::temp_directory_path() / ("archive-" + std::to_string(::getpid()) + ".bin");
  ASSERT_TRUE(NSKeyedArchiver::archiveRootObjectToFile(makeSong(), path.string()));
  // The script resolves references itself: u.data is the integer inside a plistlib UID, used as an
  // index into $objects. Equal partner UIDs on the first two notes show the sharing, and the third
  // note's partner prints 0, the UID of nil.
  std::string script =
      "import plistlib,sys\n"
      "a=plistlib.load(open(sys.argv[1],'rb'))\n"
      "o=a['$objects']\n"
      "assert a['$archiver']=='NSKeyedArchiver' and a['$version']==100000 and o[0]=='$null'\n"
      "song=o[a['$top']['root'].data]\n"
      "assert o[song['$class'].data]['$classname']=='ArchiveTestSong'\n"
      "notes=[o[u.data] for u in o[song['notes'].data]['NS.objects']]\n"
      "print(len(notes), notes[0]['partner']==notes[1]['partner'], notes[2]['partner'].data,\n"
      "      [n['lane'] for n in notes], o[notes[0]['text'].data], notes[1]['held'], notes[0]['ticks'])\n";
  // The quoted 'EOF' stops the shell from expanding $objects, $top and the like inside the script;
  // the path follows as sys.argv[1].
  std::string command = "python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" " + path.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[512] = {};
  std::string output = std::fgets(line, sizeof line, pipe) ? line : "";
  // A failed assert in the script ends Python with a non-zero status, which pclose hands on.
  EXPECT_EQ(::pclose(pipe), 0);
  std::filesystem::remove(path);
  EXPECT_EQ(output, "3 True 0 [-1, 0, 1] note 0 \u00e9 True 1099511627776\n");
}

// ---- refusals -------------------------------------------------------------------------------

TEST(NSKeyedUnarchiverTest, AllowedClassesRefuseEverythingElse) {
  auto data = NSKeyedArchiver::archivedDataWithRootObject(makeSong());
  // The list names what the song holds except strings. Its mutable array is let in through
  // NSArray, and the notes' bytes need no NSData because they are stored directly under their key,
  // not as objects.
  std::vector<Class*> noStrings = {ArchiveTestSong::staticClass(), ArchiveTestNote::staticClass(),
                                   NSArray::staticClass(), NSNumber::staticClass()};
  Ref<NSError> error;
  EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(noStrings, data, &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription()->utf8().find("class NSString is not among the allowed classes"), std::string::npos);
  // Adding NSString alone turns the refusal into success, so nothing else was in the way.
  noStrings.push_back(NSString::staticClass());
  EXPECT_TRUE(castRef<ArchiveTestSong>(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(noStrings, data)));
  // Key and value are of allowed classes here; the dictionary around them is not.
  auto dictionary = NSKeyedArchiver::archivedDataWithRootObject(NSDictionary::dictionaryWithEntries({{"a", 1}}));
  EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(noStrings, dictionary));
}

TEST(NSKeyedUnarchiverTest, HostileArchivesAnswerNilWithAnError) {
  // Closes an object's dictionary and names UID 2 as its class, so the archives that use it put
  // the class entry second.
  std::string note = "<key>$class</key>" + uid(2) + "</dict>";
  std::string noteClass = classEntry("ArchiveTestNote");
  std::string deep;  // objects 1..600 are arrays, each holding the next
  std::vector<std::string> chain;
  for (int i = 1; i <= 600; ++i) {
    // Object i holds object i + 1; object 600 holds 601, the integer, and all the arrays share
    // class entry 602. Nothing is circular, so it is the depth that has to be refused.
    chain.push_back("<dict><key>NS.objects</key><array>" + uid(i < 600 ? i + 1 : 601) +
                    "</array><key>$class</key>" + uid(602) + "</dict>");
  }
  chain.push_back("<integer>1</integer>");
  chain.push_back(classEntry("NSArray"));
  // Each case is unfit in its own way. UID 40 points past a table of three entries, "$null"
  // included; the pair of notes leads from 1 to 3 and back to 1; 4294967296 is 2^32 and would
  // become 0 if cut to 32 bits; and one key stands against an empty list of objects.
  struct Case {
    const char* name;
    Ref<NSData> data;
  } cases[] = {
      {"reference out of range", handArchive({"<dict><key>partner</key>" + uid(40) + note, noteClass})},
      {"root out of range", handArchive({"<string>x</string>"}, uid(9))},
      {"object referring to itself", handArchive({"<dict><key>partner</key>" + uid(1) + note, noteClass})},
      {"two objects referring to each other",
       handArchive({"<dict><key>partner</key>" + uid(3) + note, noteClass,
                    "<dict><key>partner</key>" + uid(1) + note})},
      {"integer key holding text", handArchive({"<dict><key>lane</key><string>4</string>" + note, noteClass})},
      {"object key holding a number", handArchive({"<dict><key>text</key><integer>4</integer>" + note, noteClass})},
      {"object of the wrong class", handArchive({"<dict><key>text</key>" + uid(3) + note, noteClass,
                                                 "<integer>3</integer>"})},
      {"lane beyond 32 bits", handArchive({"<dict><key>lane</key><integer>4294967296</integer>" + note, noteClass})},
      {"bytes key holding a number", handArchive({"<dict><key>bytes</key><integer>1</integer>" + note, noteClass})},
      {"class that refuses", handArchive({"<dict><key>$$refuse</key><true/>" + note, noteClass})},
      {"unknown class", handArchive({"<dict>" + note, classEntry("NoSuchClass")})},
      {"class that cannot be archived", handArchive({"<dict>" + note, classEntry("ArchiveTestPlain")})},
      {"class entry that is no dictionary", handArchive({"<dict>" + note, "<string>ArchiveTestNote</string>"})},
      {"object of no known kind", handArchive({"<array/>"})},
      {"collection holding nil", handArchive({"<dict><key>NS.objects</key><array>" + uid(0) + "</array>" + note,
                                              classEntry("NSArray")})},
      {"collection without its list", handArchive({"<dict>" + note, classEntry("NSArray")})},
      {"keys and objects of unequal length",
       handArchive({"<dict><key>NS.keys</key><array>" + uid(3) + "</array><key>NS.objects</key><array/>" + note,
                    classEntry("NSDictionary"), "<string>k</string>"})},
      {"deep nesting", handArchive(chain)},
      {"plain property list", NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
                                  NSDictionary::dictionaryWithEntries({{"$top", "x"}}), NSPropertyListXMLFormat_v1_0, 0,
                                  nullptr)},
      {"not a property list", NSData::dataWithBytes("bplist00", 8)},
      {"no data", nullptr},
  };
  for (const auto& test : cases) {
    // A fresh error for each case, so one left by an earlier case cannot pass for this one.
    Ref<NSError> error;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(test.data, &error)) << test.name;
    EXPECT_TRUE(error) << test.name;
  }
}

TEST(NSKeyedArchiverTest, GraphsThatCannotBeArchivedFail) {
  auto cyclic = makeRef<ArchiveTestNote>();
  cyclic->partner = makeRef<ArchiveTestNote>();
  // Closes the cycle: when archived, cyclic gets UID 1 and its partner UID 2, whose own partner
  // leads back to 1 while that is still being written.
  cyclic->partner->partner = cyclic;
  // The first fails as the root itself, the second as an element of an array, so a failure inside
  // the graph has to reach the caller too.
  std::vector<id> cases = {makeRef<ArchiveTestPlain>(), NSArray::arrayWithObjects({makeRef<NSObject>()}), cyclic};
  for (const id& root : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(root, &error)) << root->className();
    EXPECT_TRUE(error) << root->className();
  }
  // The two notes keep each other alive; cutting one link lets both be released.
  cyclic->partner->partner = nullptr;
}

}  // namespace
