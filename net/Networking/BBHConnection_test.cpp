/*
 * Drives a game service connection against a fake service and checks both directions: the parts
 * and signature a request carries, and what the receiver is then handed under which key. A test
 * usually scripts a reply with service_.answer, makes the call, lets time run with
 * runUntilCallsEnd, then reads service_.callsOf and receiver_->deliveries. The number given to
 * runUntilCallsEnd is the total of calls since the test began, not the number of new ones.
 * Deliveries also pile up over a test, so loops clear them before each ask. The last test needs no
 * service and checks the downloadable item alone.
 */
#include "net/Networking/BBHConnection.h"

#include <gtest/gtest.h>

#include "net/Networking/BBHDownloadableItem.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "net/testing/GameServiceFixture.h"
#include "net/testing/TestReachabilityFlags.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "songs/BBHTrack.h"
#include "songs/ChartArchive.h"
#include "songs/Midi/KBMidiFile.h"
#include "testing/MidiFileWriter.h"

namespace {

// A song with charts for levels 1 and 2 of different bytes.
struct TestSong {
  // The exact bytes of the level 1 chart, kept because the expected tap_hash is the MD5 of these
  // bytes and not of the parsed file.
  std::vector<uint8_t> levelOneBytes;
  Ref<BBHTrack> track;
};

// Builds the song in memory the way a package holds it: a property list that names the levels, and
// an archive of charts keyed by level number. The numbers in both must agree, here 1 and 2.
TestSong songWithTwoLevels() {
  // Only the note count makes two charts differ. The first argument of an event is the delay since
  // the one before: the first note starts at 0 and each later one 240 ticks after the last ended,
  // so three notes start at ticks 0, 480 and 960.
  auto chart = [](int notes) {
    MidiFileWriter midi(1, 480);
    midi.track();
    for (int i = 0; i < notes; ++i) midi.noteOn(i ? 240 : 0, 0, 60, 100).noteOff(240, 0, 60);
    midi.marker(0, "INSTRUMENT:Tap").endOfTrack();
    return midi.bytes();
  };
  TestSong song;
  song.levelOneBytes = chart(3);
  std::vector<uint8_t> levelTwo = chart(5);
  auto charts = NSMutableDictionary::dictionary();
  charts->setObjectForKey(KBMidiFile::createWithBytes(song.levelOneBytes.data(), song.levelOneBytes.size()),
                          id(NSNumber::numberWithInt(1)));
  charts->setObjectForKey(KBMidiFile::createWithBytes(levelTwo.data(), levelTwo.size()), id(NSNumber::numberWithInt(2)));
  Ref<NSData> info = NSPropertyListSerialization::dataWithPropertyListFormatOptionsError(
      NSDictionary::dictionaryWithEntries({{"availableDifficultyLevels", NSArray::arrayWithObjects({1, 2})}}),
      NSPropertyListXMLFormat_v1_0, 0, nullptr);
  song.track = BBHTrack::createWithPackageData("song-7", info, chart_archive::archivedCharts(charts));
  return song;
}

// Turns an object into keyed archive bytes, for replies whose content is data instead of a plain
// object.
Ref<NSData> archived(const id& object) { return NSKeyedArchiver::archivedDataWithRootObject(object); }

}  // namespace

class BBHConnectionTest : public GameServiceFixture {
 protected:
  void SetUp() override {
    // The base set-up goes first, so that the fake service and the settings that point to it exist
    // before the connection is created.
    GameServiceFixture::SetUp();
    connection_ = BBHConnection::create();
  }
  Ref<BBHConnection> connection_;
};

// The expected values are the fake service's own, so this shows that both sides start from the
// same key and secret, which the signature checks in the other tests build on.
TEST_F(BBHConnectionTest, EndpointKeyAndSecretComeFromTheSettings) {
  EXPECT_EQ(textOf(connection_->URL()->absoluteString()), service_.endpoint());
  EXPECT_EQ(textOf(connection_->appKey()), FakeGameService::kKey);
  EXPECT_EQ(textOf(connection_->appSecret()), FakeGameService::kSecret);
}

// Submits the same score twice with only the shake setting changed, so any difference between the
// two requests comes from that setting.
TEST_F(BBHConnectionTest, ScoresAddIsSentAsTheServiceChecksIt) {
  TestSong song = songWithTwoLevels();
  ASSERT_TRUE(song.track);
  // Level 0 is a position, not a chart number: it picks the first available level, whose chart is
  // stored under 1. That is why the request below carries level "0" together with the hash of the
  // level 1 bytes.
  song.track->selectDifficultyLevel(NSNumber::numberWithInt(0));
  for (bool shakesToTaps : {false, true}) {
    // The setting has to be stored before the submit, since the request is built from its value.
    NSUserDefaults::standardUserDefaults()->setBoolForKey(shakesToTaps, "kBBHConvertShakesToTaps");
    connection_->submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(1000, 20, 35, "fp-1"_ns, song.track.get(),
                                                                          receiver_, "scoreSubmissionResult"_ns);
    runUntilCallsEnd(shakesToTaps ? 2 : 1);  // one at a time, so they arrive in order
  }
  std::vector<FakeGameService::Call> calls = service_.callsOf("scores_add");
  ASSERT_EQ(calls.size(), 2u);
  for (const FakeGameService::Call& call : calls) {
    EXPECT_TRUE(call.signatureMatches);
    EXPECT_EQ(call.parts.at("score_hash"), "f52f710d6b84f7b40d1b3ddb06f36d9a");  // MD5("test-salt1000/20/35")
    // The hash is worked out here from the original bytes, so it also shows that the chart went
    // through the archive and the track without a byte changing.
    EXPECT_EQ(call.parts.at("tap_hash"),
              md5Hex(std::string_view(reinterpret_cast<const char*>(song.levelOneBytes.data()), song.levelOneBytes.size())));
    EXPECT_EQ(call.parts.at("track_id"), "song-7");
    EXPECT_EQ(call.parts.at("level"), "0");
    EXPECT_EQ(call.parts.at("score"), "1000");
    EXPECT_EQ(call.parts.at("best_streak"), "20");
    EXPECT_EQ(call.parts.at("total_hit"), "35");
    EXPECT_EQ(call.parts.at("private"), "0");
    EXPECT_EQ(call.parts.at("game_fingerprint"), "fp-1");
    EXPECT_EQ(call.parts.at("midi_fingerprint"), "");
    // This is the bundle version the fixture starts with; another test replaces the bundle
    // information to see the part disappear.
    EXPECT_EQ(call.parts.at("version"), "1.2.3");
  }
  // The part is the opposite of the setting: with conversion off the song still has shakes and
  // sends "1", with conversion on they have become taps and it sends "0".
  EXPECT_EQ(calls[0].parts.at("has_shakes"), "1");
  EXPECT_EQ(calls[1].parts.at("has_shakes"), "0");
}

TEST_F(BBHConnectionTest, TheSaltIsNeverLogged) {
  // Capturing starts before the submit, so lines written while the request is built are covered as
  // well as those written on the reply.
  NSLogCapture log;
  TestSong song = songWithTwoLevels();
  // Status 0 makes the call fail, so whatever the failure path logs is examined too.
  service_.answer("scores_add", FakeGameService::Answer::withStatus(0));
  connection_->submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(1, 2, 3, "fp"_ns, song.track.get(), receiver_,
                                                                        "scoreSubmissionResult"_ns);
  runUntilCallsEnd(1);
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(FakeGameService::kSalt), std::string::npos) << line;
}

TEST_F(BBHConnectionTest, FeaturedInformationSendsTheBundleVersionOnlyWhenThereIsOne) {
  connection_->sendFeaturedInformationToKey(receiver_, "featuredInformation"_ns);
  runUntilCallsEnd(1);
  // The new information has a name but no version, which separates a missing version from missing
  // bundle information.
  writeInfo(NSDictionary::dictionaryWithEntries({{"CFBundleName", "BopBop"}}));
  connection_->sendFeaturedInformationToKey(receiver_, "featuredInformation"_ns);
  runUntilCallsEnd(2);
  std::vector<FakeGameService::Call> calls = service_.callsOf("get_featured");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].parts.at("version"), "1.2.3");
  // The part must be absent, not sent empty. The signature still has to match, so it must be
  // computed over the parts that are really sent.
  EXPECT_FALSE(calls[1].parts.contains("version"));
  EXPECT_TRUE(calls[1].signatureMatches);
}

// What each by-key method delivers for each kind of reply.
TEST_F(BBHConnectionTest, EachMethodDeliversWhatItsReplyAllows) {
  // NotOk arrives with status 0 and a usable dictionary, while TransportFailure never delivers a
  // reply at all. Keeping them apart shows which methods look at the status.
  enum class Reply { OkDictionary, OkString, NotOk, TransportFailure };
  // Pairs the service's name for a call, used to script its answer, with the code that makes the
  // call.
  struct Method {
    const char* name;
    std::function<void()> ask;
  };
  const Ref<NSString> key = "result"_ns;
  TestSong song = songWithTwoLevels();
  // The closures capture this test's locals by reference, so they may run only while the test is
  // running.
  const std::vector<Method> methods = {
      {"get_featured", [&] { connection_->sendFeaturedInformationToKey(receiver_, key); }},
      {"themeListings", [&] { connection_->sendThemeListingsToKey(receiver_, key); }},
      {"friends_get", [&] { connection_->sendFriendsListToKey(receiver_, key); }},
      {"scores_add",
       [&] {
         connection_->submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(1, 1, 1, "f"_ns, song.track.get(),
                                                                               receiver_, key);
       }},
      {"get_leaderboard",
       [&] { connection_->sendScoreForTrackIDDifficultyLevelPersonalToKey("s"_ns, NSNumber::numberWithInt(2), true, receiver_, key); }},
      {"online_summary", [&] { connection_->sendRankingInformationToKey(receiver_, key); }},
  };
  const auto dictionary = NSDictionary::dictionaryWithEntries({{"songs", 1}});
  // "content" methods deliver the content whatever the status, nil when the call failed.
  auto expected = [&](const std::string& method, Reply reply) -> std::optional<std::string> {
    // The other three methods, scores_add, get_leaderboard and online_summary, deliver only a
    // dictionary from an ok reply. The result nullopt means that nothing is delivered, whereas the
    // text "nil" means one delivery whose value is nil.
    bool asItComes = method == "get_featured" || method == "themeListings" || method == "friends_get";
    switch (reply) {
      case Reply::OkDictionary: return dictionary->description();
      case Reply::OkString: return asItComes ? std::optional<std::string>("fine") : std::nullopt;
      // The same reply has two outcomes: get_featured still hands over the dictionary that came
      // with status 0, while scores_add stays silent.
      case Reply::NotOk: return asItComes ? std::optional<std::string>(dictionary->description()) : std::nullopt;
      case Reply::TransportFailure: return asItComes ? std::optional<std::string>("nil") : std::nullopt;
    }
    return std::nullopt;
  };
  // Counts over both loops, because the fake service is not reset between rounds: six methods with
  // four replies each end at 24.
  size_t calls = 0;
  for (const Method& method : methods) {
    for (Reply reply : {Reply::OkDictionary, Reply::OkString, Reply::NotOk, Reply::TransportFailure}) {
      FakeGameService::Answer answer;
      // Each reply differs from the good one in a single respect. A dropped answer, for example,
      // still has code 1 and the dictionary, so only the drop can explain its outcome.
      answer.code = reply == Reply::NotOk ? 0 : 1;
      answer.content = reply == Reply::OkString ? id("fine"_ns) : id(dictionary);
      answer.drop = reply == Reply::TransportFailure;
      service_.answer(method.name, answer);
      // Without this, deliveries of earlier rounds would be counted below, and a method that
      // stayed silent would seem to have answered.
      receiver_->deliveries.clear();
      method.ask();
      runUntilCallsEnd(++calls);
      std::optional<std::string> wanted = expected(method.name, reply);
      // The reply is printed as its position in the enum, so "reply 2" is NotOk and "reply 3" is
      // TransportFailure.
      SCOPED_TRACE(std::string(method.name) + " reply " + std::to_string(int(reply)));
      // The call has already ended here, so an empty list means that the method chose to stay
      // silent, not that its reply is still on the way.
      if (!wanted) {
        EXPECT_TRUE(receiver_->deliveries.empty());
        continue;
      }
      ASSERT_EQ(receiver_->deliveries.size(), 1u);
      EXPECT_EQ(receiver_->deliveries[0].key, "result");
      const id& value = receiver_->deliveries[0].value;
      EXPECT_EQ(value ? value->description() : "nil", *wanted);
    }
  }
}

TEST_F(BBHConnectionTest, ContentThatIsDataIsUnarchivedWithPropertyListClassesOnly) {
  auto featured = NSDictionary::dictionaryWithEntries({{"featuredButton", NSDictionary::dictionaryWithEntries({{"title_top", "Hi"}})}});
  // The content is archive bytes here, yet the receiver must get the dictionary itself, so the
  // connection has to unarchive it before delivering.
  service_.answer("get_featured", FakeGameService::Answer::ok(archived(featured)));
  connection_->sendFeaturedInformationToKey(receiver_, "featuredInformation"_ns);
  runUntilCallsEnd(1);
  ASSERT_EQ(receiver_->deliveries.size(), 1u);
  ASSERT_TRUE(receiver_->deliveries[0].value);
  EXPECT_TRUE(receiver_->deliveries[0].value->isEqual(featured.get()));

  // An archive that names another class to make is refused, though that class would decode.
  TestSong song = songWithTwoLevels();
  Ref<NSData> chart = archived(song.track->midiFiles()->objectForKey(id(NSNumber::numberWithInt(1))));
  ASSERT_TRUE(chart);
  // Rules out a damaged archive as the reason for the nil below: the unrestricted unarchiver turns
  // the same bytes into a chart.
  ASSERT_TRUE(castRef<KBMidiFile>(NSKeyedUnarchiver::unarchiveObjectWithData(chart)));
  service_.answer("themeListings", FakeGameService::Answer::ok(chart));
  connection_->sendThemeListingsToKey(receiver_, "themes"_ns);
  runUntilCallsEnd(2);
  // Refused content does not silence the method. The receiver is still told once, with nil, so it
  // is not left waiting.
  ASSERT_EQ(receiver_->deliveries.size(), 2u);
  EXPECT_FALSE(receiver_->deliveries[1].value);
}

TEST_F(BBHConnectionTest, TrackListingsAreCachedAndTheCachedAnswerComesASecondLater) {
  // Three entries go in and two items come out, since the text in the middle is not a dictionary
  // and is skipped without spoiling the rest.
  auto content = NSDictionary::dictionaryWithEntries(
      {{"songs", NSArray::arrayWithObjects({NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemTitleKey, "One"}}),
                                            "not a song", NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemTitleKey, "Two"}})})}});
  service_.answer("get_tracks", FakeGameService::Answer::ok(content));
  connection_->sendTrackListingsForCategoryToKey(4, receiver_, "trackListings"_ns);
  runUntilCallsEnd(1);
  ASSERT_EQ(receiver_->deliveries.size(), 1u);
  EXPECT_EQ(service_.callsOf("get_tracks").at(0).parts.at("category"), "4");

  // Taken just before the second ask, so the delay can be measured from it.
  const double asked = time_.elapsed();
  connection_->sendTrackListingsForCategoryToKey(4, receiver_, "trackListings"_ns);
  // The cached answer must not arrive inside the call itself. Running two seconds then leaves room
  // for the one second delay and would also reveal a second delivery.
  EXPECT_EQ(receiver_->deliveries.size(), 1u);
  time_.runFor(2.0);
  ASSERT_EQ(receiver_->deliveries.size(), 2u);
  EXPECT_DOUBLE_EQ(receiver_->deliveries[1].time - asked, 1.0);
  // Still one request, so the second delivery can only have come from the cache.
  EXPECT_EQ(service_.callsOf("get_tracks").size(), 1u);

  auto first = castRef<NSArray>(receiver_->deliveries[0].value);
  auto second = castRef<NSArray>(receiver_->deliveries[1].value);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->count(), 2u);
  ASSERT_EQ(second->count(), 2u);
  // The two answers hold equal items but not the same objects, so a receiver that edits an item it
  // was given does not change the one handed to another.
  for (NSUInteger i = 0; i < 2; ++i) {
    EXPECT_NE(first->objectAtIndex(i).get(), second->objectAtIndex(i).get());
    EXPECT_EQ(first->objectAtIndex(i)->description(), second->objectAtIndex(i)->description());
  }
  // "Two" was the third entry sent and is the second item delivered, because skipped entries leave
  // no gap.
  EXPECT_EQ(textOf(castRef<NSString>(castRef<BBHDownloadableItem>(first->objectAtIndex(1))->attributes()->objectForKey(
                kBBHDownloadableItemTitleKey))),
            "Two");
}

// Both asks deliver an empty array, never nil, so a receiver cannot tell them apart; the cache
// can. Separate categories are used because the cached answer for 1 would otherwise satisfy the
// second ask without a call.
TEST_F(BBHConnectionTest, ListingsWithoutSongsAreEmptyAndAFailedListingIsNotCached) {
  service_.answer("get_tracks", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"other", 1}})));
  connection_->sendTrackListingsForCategoryToKey(1, receiver_, "trackListings"_ns);
  runUntilCallsEnd(1);
  service_.answer("get_tracks", FakeGameService::Answer::dropped());
  connection_->sendTrackListingsForCategoryToKey(2, receiver_, "trackListings"_ns);
  runUntilCallsEnd(2);
  ASSERT_EQ(receiver_->deliveries.size(), 2u);
  for (const auto& delivery : receiver_->deliveries) {
    ASSERT_TRUE(castRef<NSArray>(delivery.value));
    EXPECT_EQ(castRef<NSArray>(delivery.value)->count(), 0u);
  }
  // An ok reply without songs is a real answer and is kept. A dropped call leaves nothing behind,
  // so a later ask for category 2 can try again.
  EXPECT_TRUE(connection_->cachedTrackListingsForCategory(1));
  EXPECT_FALSE(connection_->cachedTrackListingsForCategory(2));
}

// Goes through the cache states in order: a failed call, an empty answer that is kept, an answer
// from the cache, and a cache filled by hand. Each step relies on the one before.
TEST_F(BBHConnectionTest, CategoriesAreCachedAndDeliveredAtOnceUnlessTheCallFailed) {
  service_.answer("get_categories", FakeGameService::Answer::dropped());
  connection_->sendCategoriesInformationToKey(receiver_, "categories"_ns);
  runUntilCallsEnd(1);
  EXPECT_FALSE(connection_->cachedCategories());

  // The failure cached nil, so the next ask calls again; an empty content is cached.
  service_.answer("get_categories", FakeGameService::Answer::ok(NSDictionary::dictionary()));
  connection_->sendCategoriesInformationToKey(receiver_, "categories"_ns);
  runUntilCallsEnd(2);
  ASSERT_EQ(service_.callsOf("get_categories").size(), 2u);
  ASSERT_TRUE(connection_->cachedCategories());

  // No time is run after this ask, so the third delivery must happen inside the call. Track
  // listings differ here: their cached answer comes a second later.
  connection_->sendCategoriesInformationToKey(receiver_, "categories"_ns);
  ASSERT_EQ(receiver_->deliveries.size(), 3u);  // before returning
  // The failed call, the empty content and the cached answer all reach the receiver as an empty
  // array.
  for (const auto& delivery : receiver_->deliveries) {
    ASSERT_TRUE(castRef<NSArray>(delivery.value));
    EXPECT_EQ(castRef<NSArray>(delivery.value)->count(), 0u);
  }
  // The cache takes the whole content of a reply, while the receiver gets only the array under
  // "categories".
  connection_->cacheCategories(NSDictionary::dictionaryWithEntries({{"categories", NSArray::arrayWithObjects({"Rock"})}}));
  connection_->sendCategoriesInformationToKey(receiver_, "categories"_ns);
  EXPECT_EQ(receiver_->deliveries.back().value->description(), NSArray::arrayWithObjects({"Rock"})->description());
  // Gives a request that was started in the background time to show up before the calls are
  // counted for the last time.
  time_.runFor(1.0);
  EXPECT_EQ(service_.callsOf("get_categories").size(), 2u);
}

TEST_F(BBHConnectionTest, ASingleSongDeliversThePurchaseFirstOrTheSongOrNil) {
  const auto song = NSDictionary::dictionaryWithEntries({{kBBHDownloadableItemUniqueIdentifierKey, "s-1"}});
  // One reply and the single delivery it must cause. The value "item" stands for a downloadable
  // item made from the song, which is compared by its attributes instead of its description.
  struct Case {
    const char* name;
    FakeGameService::Answer answer;
    std::string key;    // where it is delivered
    std::string value;  // its description, "nil" or "item"
  };
  // In the first case both entries are present and only the purchase is delivered. In the last one
  // the song is usable, but status 3 outweighs it and the receiver gets nil under the song's key.
  const std::vector<Case> cases = {
      {"both", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"purchase", "buy-it"}, {"song", song}})), "purchaseInfo", "buy-it"},
      {"song", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"song", song}})), "downloadableTrack", "item"},
      {"song not a dictionary", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"song", "x"}})), "downloadableTrack", "nil"},
      {"content not a dictionary", FakeGameService::Answer::ok("x"_ns), "downloadableTrack", "nil"},
      {"not ok", FakeGameService::Answer::withStatus(3, NSDictionary::dictionaryWithEntries({{"song", song}})), "downloadableTrack", "nil"},
  };
  size_t calls = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // Made anew in each round, so that a failure logged for one case is not found again in the
    // next.
    NSLogCapture log;
    service_.answer("get_track", each.answer);
    receiver_->deliveries.clear();
    connection_->sendDownloadableSongWithIdToKeyPurchaseKey("s-1"_ns, receiver_, "downloadableTrack"_ns,
                                                            "purchaseInfo"_ns);
    runUntilCallsEnd(++calls);
    EXPECT_EQ(service_.calls().back().parts.at("song_id"), "s-1");
    ASSERT_EQ(receiver_->deliveries.size(), 1u);
    EXPECT_EQ(receiver_->deliveries[0].key, each.key);
    const id& value = receiver_->deliveries[0].value;
    if (each.value == "item") {
      ASSERT_TRUE(castRef<BBHDownloadableItem>(value));
      EXPECT_TRUE(castRef<BBHDownloadableItem>(value)->attributes()->isEqual(song.get()));
    } else {
      EXPECT_EQ(value ? value->description() : "nil", each.value);
    }
    // Only the status decides about logging: content of the wrong type in an ok reply gives nil
    // without a message, while status 3 gives nil and a message.
    EXPECT_EQ(log.contains("get_track failed with: "), each.answer.code != 1);
    // The song in the failed reply holds this key, so finding it in the log would mean that the
    // content had been printed.
    EXPECT_FALSE(log.contains(kBBHDownloadableItemUniqueIdentifierKey));  // the status only
  }
}

TEST_F(BBHConnectionTest, CallsWithoutAnAnswerAndUnsentCallsCarryTheirParts) {
  // These two are sent by the call itself, unlike the four below, which return a response object
  // and wait until it is used.
  connection_->submitDeviceTokenInformation(NSDictionary::dictionaryWithEntries({{"device_token", "abc"}}));
  connection_->submitFacebookConnectSessionInformation(NSDictionary::dictionaryWithEntries({{"session", "s"}}));
  Ref<BackendResponse> challenge = connection_->challengeAFriendWithSongIDDifficultyLevelScoreTapData(
      "s-2"_ns, NSNumber::numberWithInt(3), 1200, NSData::dataWithBytes("taps", 4));
  Ref<BackendResponse> finish = connection_->finishChallengeWithScoreTapData("h-1"_ns, 900, NSData::dataWithBytes("t", 1));
  Ref<BackendResponse> send = connection_->challengeFriendsWithChallenge("1,2"_ns, "h-1"_ns);
  Ref<BackendResponse> accept = connection_->acceptChallengeAndFetchData("h-1"_ns);
  runUntilCallsEnd(2);
  EXPECT_EQ(service_.calls().size(), 2u);  // the challenge calls are not sent yet
  // Asking to ignore the result is what sends each call: two were sent before, four follow, six in
  // all. The checks look calls up by name, so the order of arrival does not matter.
  for (const auto& call : {challenge, finish, send, accept}) call->ignoreReturn();
  runUntilCallsEnd(6);
  EXPECT_EQ(service_.callsOf("save_notification").at(0).parts.at("device_token"), "abc");
  EXPECT_EQ(service_.callsOf("send_facebook_session").at(0).parts.at("session"), "s");
  FakeGameService::Call friendCall = service_.callsOf("challenge_friend").at(0);
  EXPECT_EQ(friendCall.parts.at("taps"), "taps");
  // The tap data has to travel as a file part. Its bytes are also readable among the ordinary
  // parts, which is how the line above compares them.
  EXPECT_TRUE(friendCall.fileParts.contains("taps"));
  EXPECT_EQ(friendCall.parts.at("score"), "1200");
  EXPECT_EQ(friendCall.parts.at("level"), "3");
  EXPECT_TRUE(friendCall.signatureMatches);
  EXPECT_EQ(service_.callsOf("finish_challenge").at(0).parts.at("score"), "900");
  EXPECT_EQ(service_.callsOf("send_challenge_to_users").at(0).parts.at("user_ids"), "1,2");
  EXPECT_EQ(service_.callsOf("accept_challenge").at(0).parts.at("challenge_hash"), "h-1");
}

// The first submission meets the service's default answer and the second a status of 0. Comparing
// the whole list also catches a callback that runs twice or not at all.
TEST_F(BBHConnectionTest, TheCareerServiceRepliesOnceWithTheOutcome) {
  std::vector<bool> replies;
  connection_->submitCareerInformation(NSDictionary::dictionaryWithEntries({{"awards", ""}}),
                                       [&](bool success) { replies.push_back(success); });
  runUntilCallsEnd(1);
  service_.answer("save_career", FakeGameService::Answer::withStatus(0));
  connection_->submitCareerInformation(NSDictionary::dictionaryWithEntries({{"awards", ""}}),
                                       [&](bool success) { replies.push_back(success); });
  runUntilCallsEnd(2);
  EXPECT_EQ(replies, (std::vector<bool>{true, false}));
  // An empty value is still sent as a part and not left out.
  EXPECT_EQ(service_.callsOf("save_career").at(0).parts.at("awards"), "");
}

TEST_F(BBHConnectionTest, IsTheAwardKeepersServiceAndAsksReachabilityOfItsHost) {
  // Held in a Ref so that the shared object stays alive while its address is compared.
  Ref<BBHConnection> shared = BBHConnection::connection();
  EXPECT_EQ(shared.get(), dynamic_cast<BBHConnection*>(BBHCareerService::sharedService()));
  TestReachabilityFlags flags;
  // No flags are set for any host yet, and that counts as unreachable. The flags are looked up by
  // the host of the endpoint alone, without scheme or port.
  EXPECT_FALSE(connection_->isGameServiceReachable());
  flags.flags["127.0.0.1"] = kReachabilityFlagsReachable;
  EXPECT_TRUE(connection_->isGameServiceReachable());
}

// The copy works one way: later changes to the caller's dictionary do not reach the item, while
// attributes() gives out the item's own dictionary, so edits made through it are kept and appear
// in the description.
TEST(BBHDownloadableItem, KeepsAMutableCopyOfItsAttributes) {
  auto attributes = NSMutableDictionary::dictionary();
  attributes->setObjectForKey("Song"_ns, kBBHDownloadableItemTitleKey);
  auto item = makeRef<BBHDownloadableItem>(attributes);
  attributes->setObjectForKey("Changed"_ns, kBBHDownloadableItemTitleKey);
  EXPECT_EQ(textOf(castRef<NSString>(item->attributes()->objectForKey(kBBHDownloadableItemTitleKey))), "Song");
  item->attributes()->setObjectForKey(NSNumber::numberWithInt(1), kBBHDownloadableItemVersionKey);
  EXPECT_EQ(item->description(), "<BBHDownloadableItem: attrs = " + item->attributes()->description() + ">");
  // An item made from nothing has an empty dictionary, not a null one, so its attributes can be
  // used at once.
  EXPECT_EQ(makeRef<BBHDownloadableItem>()->attributes()->count(), 0u);
  EXPECT_EQ(std::string(kBBHiTunesLink), "kBBHiTunesLink");
}
