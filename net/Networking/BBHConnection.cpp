/*
 * Turns the game's requests into named remote calls and routes the replies back to whoever asked.
 * A by-key call goes through sendByKey, which packs receiver and key into a dictionary that
 * travels as user data; the reply action named there unwraps the content and hands it to
 * deliver(), which sets the receiver's property. Listings and categories are answered from the
 * caches once a reply has filled them. Reply actions are looked up by selector, so each must be
 * registered at the end under the name used when sending. The challenge methods instead return
 * their call for the caller to complete.
 */
#include "net/Networking/BBHConnection.h"

#include <string>

#include "gameplay/BBHGameController.h"
#include "net/Networking/Additions/KNReachability.h"
#include "net/Networking/BBHDownloadableItem.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "net/Settings/ApplicationSetting.h"
#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/BBHTrack.h"
#include "songs/Midi/KBMidiFile.h"

namespace {

// The name is given twice: once for the application's setting and once for the service setting
// used when the application has none.
Ref<NSString> settingText(const char* name) { return applicationSettingText(name, name); }

// Numbers sent through here travel as text. trackListingsReceived relies on it: it reads the
// category back from the parameters as a string.
Ref<NSString> decimal(NSInteger value) { return NSString::stringWithUTF8String(std::to_string(value)); }

// "CFBundleVersion" of the main bundle; nil when it has none.
Ref<NSString> bundleVersion() {
  id version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
  // The entry may be a string or a number; both end up as text, and any other type counts as no
  // version.
  if (auto text = castRef<NSString>(version)) return text;
  if (auto number = castRef<NSNumber>(version)) return NSString::stringWithUTF8String(number->description());
  return nullptr;
}

// The preference is inverted: with shakes converted to taps the answer is "0", otherwise "1".
Ref<NSString> hasShakes() {
  return NSUserDefaults::standardUserDefaults()->boolForKey("kBBHConvertShakesToTaps") ? "0"_ns : "1"_ns;
}

// Content that is data is a keyed archive of property-list values; a reply never names other
// classes to make.
id unarchivedContent(const id& content) {
  auto data = castRef<NSData>(content);
  // Content that is not data, nil included, passes through unchanged.
  if (!data) return content;
  static const std::vector<Class*> kPropertyListClasses = {
      NSDictionary::staticClass(), NSArray::staticClass(), NSString::staticClass(),
      NSNumber::staticClass(),     NSDate::staticClass(),  NSData::staticClass()};
  return NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(kPropertyListClasses, data);
}

// Sets value on the receiver under the key stored in userData. keyName picks which stored key to
// use, "key" or "purchaseKey". With no dictionary, receiver or string key the value is dropped
// silently; a nil value is still delivered, which is how a failure reaches the receiver.
void deliver(NSObject* userData, const id& value, const char* keyName = "key") {
  auto* delivery = dynamic_cast<NSDictionary*>(userData);
  id receiver = delivery ? delivery->objectForKey("receiver") : nullptr;
  auto key = delivery ? castRef<NSString>(delivery->objectForKey(keyName)) : nullptr;
  if (receiver && key) receiver->setValueForKey(value, key->utf8());
}

// Builds new items from the "songs" array of a raw reply. Entries that are not dictionaries are
// skipped, so three entries with one string among them give two items. Content of any other shape
// gives an empty array, never nil.
Ref<NSArray> downloadableItems(const id& content) {
  auto items = NSMutableArray::array();
  auto listing = castRef<NSDictionary>(content);
  auto songs = listing ? castRef<NSArray>(listing->objectForKey("songs")) : nullptr;
  if (!songs) return items;
  for (const id& song : *songs) {
    if (auto attributes = castRef<NSDictionary>(song)) items->addObject(makeRef<BBHDownloadableItem>(attributes));
  }
  return items;
}

Ref<NSArray> categoriesOf(const id& content) {
  auto dictionary = castRef<NSDictionary>(content);
  // A reply that is not a dictionary, or has no array under "categories", gives an empty array, so
  // receivers need no nil check.
  if (auto list = dictionary ? castRef<NSArray>(dictionary->objectForKey("categories")) : nullptr) return list;
  return NSArray::array();
}

// What a by-key reply is delivered to; the dictionary holds the receiver until then.
Ref<NSMutableDictionary> deliveryTo(const id& receiver, const Ref<NSString>& key) {
  auto delivery = NSMutableDictionary::dictionary();
  delivery->setObjectForKey(receiver, "receiver");
  delivery->setObjectForKey(key, "key");
  return delivery;
}

// The chart bytes of the track's selected level (level 0 counts as 1 here).
std::string_view chartBytes(BBHTrack& track) {
  // With no selected level, level is 0 and the chart under key 1 is used; a selected level 3 looks
  // up key 3.
  NSInteger level = track.selectedDifficultyLevel() ? track.selectedDifficultyLevel()->integerValue() : 0;
  const Ref<NSMutableDictionary>& charts = track.midiFiles();
  auto chart = charts ? castRef<KBMidiFile>(charts->objectForKey(id(NSNumber::numberWithInteger(level == 0 ? 1 : level))))
                      : nullptr;
  // Without a chart the view is empty, and the caller then hashes zero bytes. Otherwise the view
  // points into the chart's own data and must be used before that data changes or goes away.
  if (!chart) return {};
  const std::vector<uint8_t>& bytes = chart->midiData();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What the career call's reply runs.
class CareerReply : public NSObject {
 public:
  explicit CareerReply(std::function<void(bool)> reply) : reply(std::move(reply)) {}
  std::function<void(bool)> reply;
};

}  // namespace

// Does not browse: create() starts that once a Ref holds the object, because startBrowsing passes
// the connection on as a delegate.
BBHConnection::BBHConnection()
    : BackendConnection(NSURL::URLWithString(textOf(settingText("appEndpoint"))), settingText("apiKey"),
                        settingText("apiSecret")) {}

BBHConnection::~BBHConnection() {
  // Drops cached listings still waiting for their delay, then stops the browser and every service
  // still being resolved, all of which were given this object as their target or delegate.
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(this);
  if (gafferBrowser_) gafferBrowser_->stop();
  for (const Ref<NSNetService>& service : resolving_) service->stop();
}

Ref<BBHConnection> BBHConnection::create() {
  auto connection = makeRef<BBHConnection>();
  connection->startBrowsing();
  return connection;
}

Ref<BBHConnection> BBHConnection::connection() {
  // Never destroyed: the award keeper and late callbacks may reach it while the process ends.
  static const Ref<BBHConnection>* shared = [] {
    // The static initialiser runs once, on the first call, even with several threads calling. The
    // Ref is allocated and kept on purpose, so the pointer given to setSharedService stays valid
    // until the process ends.
    auto* made = new Ref<BBHConnection>(create());
    BBHCareerService::setSharedService(made->get());
    return made;
  }();
  return *shared;
}

// ---- delivery by key

void BBHConnection::sendByKey(std::string_view method, const Ref<NSDictionary>& parameters, const char* action,
                              const id& receiver, const Ref<NSString>& key) {
  // The action is a selector name and must match one registered at the end of the file. The user
  // data holds the receiver until the reply arrives.
  _callRemoteMethodWithParameters(method, parameters)
      ->returnTargetActionUserData(id(this), Selector(action), deliveryTo(receiver, key));
}

// Does not test ok(), unlike dictionaryReceived, so the receiver hears of a failure too.
void BBHConnection::contentReceived(BackendResponse* response, NSObject* userData) {
  deliver(userData, unarchivedContent(response->content()));  // a failed call delivers nil
}

void BBHConnection::dictionaryReceived(BackendResponse* response, NSObject* userData) {
  // A failed call, or content that is not a dictionary, leaves the receiver's property as it was:
  // the receiver gets no sign of the failure.
  if (!response->ok()) return;
  if (auto content = castRef<NSDictionary>(response->content())) deliver(userData, content);
}

// ---- listings and categories

id BBHConnection::cachedTrackListingsForCategory(NSInteger category) const {
  // Nil both before anything was cached and for a category not yet fetched; either way the caller
  // asks the service.
  return listingsCache_ ? listingsCache_->objectForKey(id(NSNumber::numberWithInteger(category))) : nullptr;
}

// Stores the raw reply content, not the items made from it. Ignoring nil keeps an earlier listing
// when a later call brings no content.
void BBHConnection::cacheTrackListingsForCategory(const id& listings, NSInteger category) {
  if (!listings) return;
  if (!listingsCache_) listingsCache_ = NSMutableDictionary::dictionary();
  listingsCache_->setObjectForKey(listings, id(NSNumber::numberWithInteger(category)));
}

// A cached category is delivered one second later without a remote call, so the receiver never
// gets it before this method returns. Otherwise the reply both fills the cache and is delivered.
void BBHConnection::sendTrackListingsForCategoryToKey(NSInteger category, const id& receiver, const Ref<NSString>& key) {
  if (id cached = cachedTrackListingsForCategory(category)) {
    Ref<NSMutableDictionary> delivery = deliveryTo(receiver, key);
    // The lambda holds the delivery and the content itself, so replacing the cache entry meanwhile
    // does not affect it. Items are built anew at delivery, so receivers do not share them.
    NSDelayedPerforming::performAfterDelay(id(this), Selector("deliverCachedTrackListings"), nullptr, 1.0,
                                           [delivery, cached] { deliver(delivery.get(), downloadableItems(cached)); });
    return;
  }
  sendByKey("get_tracks", NSDictionary::dictionaryWithEntries({{"category", decimal(category)}}),
            "trackListingsReceived:userData:", receiver, key);
}

void BBHConnection::trackListingsReceived(BackendResponse* response, NSObject* userData) {
  id content = response->content();
  // The category comes from the parameters of the call, not from the reply: a request for 7 was
  // sent as "7" and is cached under the number 7. Nil content is not cached and is delivered as an
  // empty array.
  auto category = castRef<NSString>(response->params()->objectForKey("category"));
  if (category) cacheTrackListingsForCategory(content, category->integerValue());
  deliver(userData, downloadableItems(content));
}

// Unlike cached listings, cached categories are set on the receiver at once, before this method
// returns. Callers must be ready for both orders.
void BBHConnection::sendCategoriesInformationToKey(const id& receiver, const Ref<NSString>& key) {
  if (cachedCategories_) {
    deliver(deliveryTo(receiver, key).get(), categoriesOf(cachedCategories_));
    return;
  }
  sendByKey("get_categories", nullptr, "categoriesReceived:userData:", receiver, key);
}

void BBHConnection::categoriesReceived(BackendResponse* response, NSObject* userData) {
  // Nil is stored as well, so a reply without content empties the cache: this receiver gets an
  // empty array and the next request asks the service again.
  cacheCategories(response->content());
  deliver(userData, categoriesOf(cachedCategories_));
}

// ---- content as it comes

void BBHConnection::sendFeaturedInformationToKey(const id& receiver, const Ref<NSString>& key) {
  auto parameters = NSMutableDictionary::dictionary();
  // The version is left out when the bundle has none, here and in the score calls.
  if (Ref<NSString> version = bundleVersion()) parameters->setObjectForKey(version, "version");
  sendByKey("get_featured", parameters, "contentReceived:userData:", receiver, key);
}

void BBHConnection::sendThemeListingsToKey(const id& receiver, const Ref<NSString>& key) {
  sendByKey("themeListings", nullptr, "contentReceived:userData:", receiver, key);
}

void BBHConnection::sendFriendsListToKey(const id& receiver, const Ref<NSString>& key) {
  sendByKey("friends_get", nullptr, "contentReceived:userData:", receiver, key);
}

// ---- scores

void BBHConnection::submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(
    NSInteger score, NSInteger streak, NSInteger totalHit, const Ref<NSString>& fingerprint, BBHTrack* track,
    const id& receiver, const Ref<NSString>& key) {
  // Without a track nothing is sent, and the receiver is not told.
  if (!track) return;
  // The text hashed for score_hash, after the salt: score 1200, streak 45 and 98 hits give
  // "1200/45/98". Order and separators are part of the hash, so changing either changes every
  // score_hash.
  const std::string counts = std::to_string(score) + "/" + std::to_string(streak) + "/" + std::to_string(totalHit);
  Ref<NSString> salt = ServiceSettings::stringForKey("scoreHashSalt");
  // With no selected level the call carries "0", while chartBytes takes the chart of level 1 for
  // the same track.
  NSInteger level = track->selectedDifficultyLevel() ? track->selectedDifficultyLevel()->integerValue() : 0;
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(track->uniqueID(), "track_id");
  parameters->setObjectForKey(decimal(level), "level");
  parameters->setObjectForKey(hasShakes(), "has_shakes");
  parameters->setObjectForKey(decimal(score), "score");
  parameters->setObjectForKey(decimal(streak), "best_streak");
  parameters->setObjectForKey(decimal(totalHit), "total_hit");
  parameters->setObjectForKey(NSNumber::numberWithBool(false), "private");
  // A missing fingerprint is sent as empty text, so the parameter is present in every submission.
  parameters->setObjectForKey(fingerprint ? fingerprint : ""_ns, "game_fingerprint");
  parameters->setObjectForKey(""_ns, "midi_fingerprint");
  parameters->setObjectForKey(NSString::stringWithUTF8String(md5Hex(std::string(textOf(salt)) + counts)), "score_hash");
  // Hashes the bytes of the chart played, not the player's taps.
  parameters->setObjectForKey(NSString::stringWithUTF8String(md5Hex(chartBytes(*track))), "tap_hash");
  if (Ref<NSString> version = bundleVersion()) parameters->setObjectForKey(version, "version");
  // Handled by dictionaryReceived, so a rejected score leaves the receiver's property untouched.
  sendByKey("scores_add", parameters, "dictionaryReceived:userData:", receiver, key);
}

void BBHConnection::sendScoreReplyForGameToKey(BBHGameController* game, const id& receiver, const Ref<NSString>& key) {
  // With no game there is no call and no delivery. A game without a finished track ends the same
  // way, in the method called below.
  if (!game) return;
  const BBHFinishedPlayerResult result = game->firstPlayerResult();
  // Held in a Ref for the length of the call, which takes the track as a plain pointer.
  Ref<BBHTrack> track = game->finishedTrack();
  submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(result.score, result.bestStreak, result.totalHit,
                                                           game->fingerprint(), track.get(), receiver, key);
}

void BBHConnection::sendScoreForTrackIDDifficultyLevelPersonalToKey(const Ref<NSString>& trackID, const id& level,
                                                                    bool personal, const id& receiver,
                                                                    const Ref<NSString>& key) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(trackID, "track_id");
  // Nil leaves the level out of the request; otherwise its description is sent, so the number 3
  // goes as "3".
  if (level) parameters->setObjectForKey(NSString::stringWithUTF8String(level->description()), "level");
  parameters->setObjectForKey("10"_ns, "count");
  // Chooses between the player's own scores and everyone's; the count of ten is the same for both.
  parameters->setObjectForKey(personal ? "personal"_ns : "global"_ns, "type");
  parameters->setObjectForKey(hasShakes(), "has_shakes");
  if (Ref<NSString> version = bundleVersion()) parameters->setObjectForKey(version, "version");
  sendByKey("get_leaderboard", parameters, "dictionaryReceived:userData:", receiver, key);
}

void BBHConnection::sendRankingInformationToKey(const id& receiver, const Ref<NSString>& key) {
  sendByKey("online_summary", nullptr, "dictionaryReceived:userData:", receiver, key);
}

// ---- one song

void BBHConnection::sendDownloadableSongWithIdToKeyPurchaseKey(const Ref<NSString>& songID, const id& receiver,
                                                               const Ref<NSString>& key,
                                                               const Ref<NSString>& purchaseKey) {
  // Two keys are stored, but a reply sets only one of them: purchaseKey when the song comes with
  // purchase content, key for a song item or a failure.
  Ref<NSMutableDictionary> delivery = deliveryTo(receiver, key);
  delivery->setObjectForKey(purchaseKey, "purchaseKey");
  _callRemoteMethodWithParameters("get_track", NSDictionary::dictionaryWithEntries({{"song_id", songID}}))
      ->returnTargetActionUserData(id(this), Selector("downloadableTrackReceived:userData:"), delivery);
}

void BBHConnection::downloadableTrackReceived(BackendResponse* response, NSObject* userData) {
  auto* delivery = dynamic_cast<NSDictionary*>(userData);
  // Checked first, so a reply that nobody can receive is neither logged nor unpacked.
  if (!delivery || !delivery->objectForKey("receiver") || !castRef<NSString>(delivery->objectForKey("key"))) return;
  if (!response->ok()) {
    // Only the status: replies carry the player's fields, and no body is ever logged.
    Ref<NSDictionary> reply = response->response();
    // A reply may be absent or lack a status; an empty dictionary is logged then.
    id status = reply ? reply->objectForKey("status") : nullptr;
    NSLog("get_track failed with: %@", status ? status : id(NSDictionary::dictionary()));
    // Nil under the ordinary key tells the receiver of the failure; purchaseKey is left alone.
    deliver(userData, nullptr);
    return;
  }
  auto content = castRef<NSDictionary>(response->content());
  // Purchase content wins: with both "purchase" and "song" present, only the former is delivered
  // and no item is made.
  if (content && content->objectForKey("purchase")) {
    deliver(userData, content->objectForKey("purchase"), "purchaseKey");
    return;
  }
  auto song = content ? castRef<NSDictionary>(content->objectForKey("song")) : nullptr;
  // A successful reply without a song dictionary delivers nil, just as a failed call does.
  deliver(userData, song ? id(makeRef<BBHDownloadableItem>(song)) : nullptr);
}

// ---- career, tokens, sessions

void BBHConnection::submitCareerInformationTargetSelector(const Ref<NSDictionary>& career, const id& target,
                                                          Selector selector) {
  // The reply goes straight to the given target and does not pass through careerSubmitted.
  _callRemoteMethodWithParameters("save_career", career)->returnTargetAction(target, selector);
}

void BBHConnection::submitFacebookConnectSessionInformation(const Ref<NSDictionary>& session) {
  // No reply action is attached, so a failure is not reported here; the device token call works
  // the same way.
  _callRemoteMethodWithParameters("send_facebook_session", session)->ignoreReturn();
}

void BBHConnection::submitDeviceTokenInformation(const Ref<NSDictionary>& token) {
  _callRemoteMethodWithParameters("save_notification", token)->ignoreReturn();
}

bool BBHConnection::isGameServiceReachable() const {
  // Asks about the current URL, so once a local song server is accepted its host is the one
  // checked. Every status other than KNNotReachable counts as reachable.
  return KNReachability::sharedReachability()->internetConnectionStatusForURL(URL()) != KNNotReachable;
}

void BBHConnection::submitCareerInformation(const Ref<NSDictionary>& career, std::function<void(bool)> reply) {
  // The callback travels as user data and is run by careerSubmitted with the reply's ok().
  _callRemoteMethodWithParameters("save_career", career)
      ->returnTargetActionUserData(id(this), Selector("careerSubmitted:reply:"), makeRef<CareerReply>(std::move(reply)));
}

void BBHConnection::careerSubmitted(BackendResponse* response, NSObject* reply) {
  auto* pending = dynamic_cast<CareerReply*>(reply);
  // The stored function is emptied before it is called, so it runs at most once, even if the call
  // leads back here. An empty callback is skipped.
  if (pending && pending->reply) std::exchange(pending->reply, nullptr)(response->ok());
}

// ---- challenges

Ref<BackendResponse> BBHConnection::challengeAFriendWithSongIDDifficultyLevelScoreTapData(const Ref<NSString>& songID,
                                                                                         const id& level,
                                                                                         NSInteger score,
                                                                                         const Ref<NSData>& taps) {
  // The call is only prepared; the caller attaches a return target or ignores the return. Level is
  // passed on as given and the score as a number, whereas scores_add sends both as text.
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(songID, "song_id");
  parameters->setObjectForKey(level, "level");
  parameters->setObjectForKey(NSNumber::numberWithInteger(score), "score");
  parameters->setObjectForKey(taps, "taps");
  return _callRemoteMethodWithParameters("challenge_friend", parameters);
}

Ref<BackendResponse> BBHConnection::challengeFriendsWithChallenge(const Ref<NSString>& userIDs,
                                                                  const Ref<NSString>& challenge) {
  auto parameters = NSMutableDictionary::dictionary();
  // All recipients go in one string, passed on without a check of its form.
  parameters->setObjectForKey(userIDs, "user_ids");
  parameters->setObjectForKey(challenge, "challenge_hash");
  return _callRemoteMethodWithParameters("send_challenge_to_users", parameters);
}

Ref<BackendResponse> BBHConnection::acceptChallengeAndFetchData(const Ref<NSString>& challenge) {
  auto parameters = NSMutableDictionary::dictionary();
  // The same challenge_hash names the challenge when it is sent to friends, accepted and finished.
  parameters->setObjectForKey(challenge, "challenge_hash");
  return _callRemoteMethodWithParameters("accept_challenge", parameters);
}

Ref<BackendResponse> BBHConnection::finishChallengeWithScoreTapData(const Ref<NSString>& challenge, NSInteger score,
                                                                    const Ref<NSData>& taps) {
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(challenge, "challenge_hash");
  parameters->setObjectForKey(NSNumber::numberWithInteger(score), "score");
  // The taps travel as raw data, as in challengeAFriend.
  parameters->setObjectForKey(taps, "taps");
  return _callRemoteMethodWithParameters("finish_challenge", parameters);
}

void BBHConnection::clearCookiesFor(const Ref<NSString>& url) {
  // A nil URL clears nothing.
  if (url) CookieStore::clearCookiesFor(url->utf8());
}

// Makes the methods callable by selector. The strings must equal those passed to Selector() and
// sendByKey in this file: a reply action renamed in only one place would no longer be found when
// its reply comes in.
BOPBOP_REGISTER(BBHConnection) {
  using T = BBHConnection;
  cls.classMethod<&T::connection>("connection");
  cls.method<&T::contentReceived>("contentReceived:userData:");
  cls.method<&T::trackListingsReceived>("trackListingsReceived:userData:");
  cls.method<&T::categoriesReceived>("categoriesReceived:userData:");
  cls.method<&T::dictionaryReceived>("dictionaryReceived:userData:");
  cls.method<&T::downloadableTrackReceived>("downloadableTrackReceived:userData:");
  cls.method<&T::careerSubmitted>("careerSubmitted:reply:");
  cls.method<&T::isConnectedToGaffer>("isConnectedToGaffer");
  cls.method<&T::clearCookiesFor>("clearCookiesFor:");
}
