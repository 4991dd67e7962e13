// The datagram decoder, directly and through its fuzz entry over the seed corpus (each seed's
// name says what it must decode to).

#include "net/Networking/Live/PartyDatagram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSString.h"

// Declared by hand with C linkage, in the signature libFuzzer calls, so that a test can run the
// fuzz entry as a plain function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Copies the archive out by length, since its bytes may include zeros that would end a C string
// early.
std::string archiveOf(const id& root) {
  const Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(root);
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// One field too few or too many is no server score, and such text is no keyed archive either, so
// both end as malformed.
TEST(PartyDatagramTest, ServerScoresNeedExactlyFiveFields) {
  const PartyDatagram score = decodePartyDatagram("<?,1200,87,abc,x");
  ASSERT_EQ(score.kind, PartyDatagram::Kind::ServerScore);
  EXPECT_EQ(castRef<NSString>(score.dictionary->objectForKey("score"))->utf8(), "1200");
  EXPECT_EQ(castRef<NSString>(score.dictionary->objectForKey("player_id"))->utf8(), "abc");
  EXPECT_EQ(decodePartyDatagram("<?,1200,87,abc").kind, PartyDatagram::Kind::Malformed);
  EXPECT_EQ(decodePartyDatagram("<?,1200,87,abc,x,y").kind, PartyDatagram::Kind::Malformed);
}

// Each row is archived and decoded again. The refused rows each break one rule: a container as a
// value, a key that is not text, or a root that is not a dictionary.
TEST(PartyDatagramTest, LocalMessagesAreFlatDictionariesOfTextAndNumbers) {
  struct Case {
    const char* name;
    id root;
    PartyDatagram::Kind kind;
  };
  const Case cases[] = {
      {"text and numbers", NSDictionary::dictionaryWithEntries({{"score", 5}, {"player_id", "p"}}),
       PartyDatagram::Kind::LocalMessage},
      {"a nested dictionary",
       NSDictionary::dictionaryWithEntries({{"score", NSDictionary::dictionaryWithEntries({{"a", 1}})}}),
       PartyDatagram::Kind::Malformed},
      {"a number key", NSDictionary::dictionaryWithEntries({{3, "x"}}), PartyDatagram::Kind::Malformed},
      {"a string root", "readytogo"_ns, PartyDatagram::Kind::Malformed},
      {"an array value", NSDictionary::dictionaryWithEntries({{"x", NSArray::arrayWithObjects({1})}}),
       PartyDatagram::Kind::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodePartyDatagram(archiveOf(c.root)).kind, c.kind);
  }
}

// The seeds are read from the source tree that BOPBOP_SOURCE_DIR names, so the test stops at once
// when the variable is unset.
TEST(PartyDatagramTest, SeedCorpusReplaysThroughTheFuzzEntry) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  ASSERT_TRUE(source);
  size_t seeds = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(source) / "fuzz/seeds/party_datagram")) {
    // Binary mode keeps the seed's bytes unchanged on platforms that translate line ends.
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    // The file name's prefix decides the expected kind, and a name with neither prefix must decode
    // as malformed. A new seed therefore has to be named after its result.
    const PartyDatagram::Kind expected = name.starts_with("server-") ? PartyDatagram::Kind::ServerScore
                                         : name.starts_with("local-") ? PartyDatagram::Kind::LocalMessage
                                                                      : PartyDatagram::Kind::Malformed;
    EXPECT_EQ(decodePartyDatagram(bytes).kind, expected);
    ++seeds;
  }
  // Without a minimum, an emptied seed folder would run no checks and still pass.
  EXPECT_GE(seeds, 10u);
}

}  // namespace
