/*
 * Talks to the live service and announces each outcome as a notification on the main thread. A
 * remote operation builds its call on the calling thread, lets a detached thread send it and read
 * the reply, and posts the content or an NSError under the operation's notification name. The
 * connection observes some of these names itself, to keep the room list and polling intervals and
 * to pass replies on under further names. One shared instance is made on demand and given up once
 * the service has answered exitVornellLive().
 */
#include "net/Networking/Live/BBHLiveConnection.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "net/Networking/BBHConnection.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "net/Networking/Live/BBHLocationCache.h"
#include "net/Networking/Live/LiveGameScore.h"
#include "net/Networking/Live/LiveValues.h"
#include "net/Settings/ApplicationSetting.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSThreadPerformAdditions.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// Kept apart from sharedConnection(), so that liveConnectionActive() and currentUdpPingInterval()
// can look at the instance without creating one.
Ref<BBHLiveConnection>& sharedInstance() {
  static Ref<BBHLiveConnection> shared;
  return shared;
}

// Runs during static initialisation. Only the function is handed over here; the connection is
// created when that function is first called.
const bool kReportsLiveScores = [] {
  BBHLiveScoreReporter::setSharedReporter([] { return id(BBHLiveConnection::sharedConnection()); });
  return true;
}();

Ref<NSURL> liveEndpoint() {
  const Ref<NSString> text = applicationSettingText("liveEndpoint", "liveEndpoint");
  // Without the setting the endpoint is null, not an empty URL.
  return text ? NSURL::URLWithString(textOf(text)) : nullptr;
}

// The outcome every observer sees: the content when ok, else the whole reply inside an error.
id liveResult(BackendResponse& call) {
  const Ref<NSDictionary> reply = call.response();
  if (BackendResponse::statusCodeOfReply(reply.get()) == 1) return BackendResponse::contentOfReply(reply.get());
  // A null reply becomes an empty dictionary, so the error's user info is never null.
  return NSError::errorWithDomainCodeUserInfo(kBBHLiveResponseErrorDomain, kBBHLiveResponseErrorCode,
                                              reply ? reply : NSDictionary::dictionary());
}

// The pairs come value first and key second, as in {roomID, "room_id"}. The flags of sendScore()
// are the other way round.
Ref<NSDictionary> dictionaryOf(BBHLiveConnection::ObjectsAndKeys objectsAndKeys) {
  auto parameters = NSMutableDictionary::dictionary();
  for (const auto& [value, key] : objectsAndKeys) parameters->setObjectForKey(value.object(), key.object());
  return parameters;
}

// An interval the login prescribes: truncated toward zero; below a second (a poll per frame)
// or beyond the integer range it is no interval and the current one stays.
void takeInterval(const NSDictionary& settings, std::string_view key, int32_t& interval) {
  const std::optional<float> value = liveFloatValue(settings.objectForKey(key));
  // The comparisons are negated so that NaN is refused too. 1.9 becomes 1, while 0.9 and
  // 2147483648, the first value beyond int32_t, leave the interval as it was.
  if (!value || !(*value >= 1.0f) || !(*value < 2147483648.0f)) return;
  interval = static_cast<int32_t>(*value);
}

}  // namespace

// The endpoint and the credentials are read once, at construction.
BBHLiveConnection::BBHLiveConnection()
    : BackendConnection(liveEndpoint(), applicationSettingText("liveApiKey", "apiKey"),
                        applicationSettingText("liveApiSecret", "apiSecret")) {}

// The observer blocks hold the connection only weakly, so they do not keep it from getting here;
// their registrations are removed now.
BBHLiveConnection::~BBHLiveConnection() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// Observing starts only after makeRef has returned, when the object has an owner, because
// observe() makes references to it.
Ref<BBHLiveConnection> BBHLiveConnection::create() {
  auto connection = makeRef<BBHLiveConnection>();
  connection->startObserving();
  return connection;
}

// ---- the shared connection

Ref<BBHLiveConnection> BBHLiveConnection::sharedConnection() {
  Ref<BBHLiveConnection>& shared = sharedInstance();
  if (!shared) shared = create();
  return shared;
}

void BBHLiveConnection::destroySharedConnection() {
  Ref<BBHLiveConnection>& shared = sharedInstance();
  // The caller may be one of the connection's own handlers, as in leftLive(). The autorelease pool
  // keeps the object alive until that has returned.
  if (shared) NSAutoreleasePool::addObject(shared);
  shared = nullptr;
}

bool BBHLiveConnection::liveConnectionActive() { return sharedInstance() != nullptr; }

int32_t BBHLiveConnection::currentUdpPingInterval() {
  const Ref<BBHLiveConnection>& shared = sharedInstance();
  // Without a shared connection the default applies; asking does not create one.
  return shared ? shared->udpPingInterval() : kDefaultUdpPingInterval;
}

// ---- remote operations

void BBHLiveConnection::loginToVornellLiveWithSettings(const Ref<NSDictionary>& settings) {
  settings_ = settings;
  auto parameters = NSMutableDictionary::dictionary();
  if (const Ref<NSString> game = NSBundle::mainBundle()->bundleIdentifier()) parameters->setObjectForKey(game, "game");
  double latitude = 0;
  double longitude = 0;
  // The location cache is consulted only if the settings allow it. Otherwise, or without settings,
  // the login still carries both coordinates, as 0 and 0.
  if (settings && liveBoolValue(settings->objectForKey(kVorLiveSettingShouldSendLocation))) {
    const Ref<BBHLocationCache> cache = BBHLocationCache::sharedCache();
    latitude = cache->latitude();
    longitude = cache->longitude();
  }
  parameters->setObjectForKey(NSNumber::numberWithDouble(latitude), "latitude");
  parameters->setObjectForKey(NSNumber::numberWithDouble(longitude), "longitude");
  const Ref<NSString> username = BBHConnection::connection()->authenticatedUsername();
  // Left out altogether when nobody is signed in, rather than sent as an empty text.
  if (username && username->length() > 0) parameters->setObjectForKey(username, "username");
  callMethodNotificationNameWithDic("login_user", kVorLiveNotificationDidLogin, parameters);
}

void BBHLiveConnection::getRoomList() {
  callMethodNotificationNameWithDic("room_list", kVorLiveNotificationDidReceiveRoomList, nullptr);
}

void BBHLiveConnection::joinRoom(const id& roomID) {
  callMethodNotificationNameWithObjectsAndKeys("room_join", kVorLiveNotificationDidJoinRoom, {{roomID, "room_id"}});
}

// The room of the next four is the one the device (its "token") joined last, as the service knows it.
void BBHLiveConnection::getCurrentRoomInfo() {
  callMethodNotificationNameWithDic("room_info", kVorLiveNotificationDidReceiveRoomInfo, nullptr);
}

void BBHLiveConnection::getCurrentScoreboard() {
  callMethodNotificationNameWithDic("get_scores", kVorLiveNotificationDidReceiveLiveScoreboard, nullptr);
}

// Used for running updates as well as the last one: "is_final" is "0" until the game is finished.
void BBHLiveConnection::sendScoreInGameIsFinished(BBHGame* game, bool isFinished) {
  sendScore(game, {{"is_final", isFinished ? "1" : "0"}});
}

void BBHLiveConnection::sendScoreInGameAborted(BBHGame* game, bool aborted) {
  // Final in either case; "did_abort" alone tells whether the game was broken off.
  sendScore(game, {{"is_final", "1"}, {"did_abort", aborted ? "1" : "0"}});
}

void BBHLiveConnection::sendScore(BBHGame* game, std::initializer_list<std::pair<const char*, const char*>> flags) {
  const std::optional<LiveGameScore> score = liveGameScore(game);
  // A game that yields no score sends nothing, so no rank notification follows either.
  if (!score) return;
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(NSNumber::numberWithInt(score->score), "score");
  parameters->setObjectForKey(NSNumber::numberWithInt(score->perfection), "perfection");
  for (const auto& [key, value] : flags) parameters->setObjectForKey(NSString::stringWithUTF8String(value), key);
  parameters->setObjectForKey("simple"_ns, "view");
  callMethodNotificationNameWithDic("update_score", kVorLiveNotificationDidReceiveLiveRank, parameters);
}

void BBHLiveConnection::addFriendWithId(const id& playerID) {
  callMethodNotificationNameWithObjectsAndKeys("friend_add", kVorLiveNotificationDidAddFriend, {{playerID, "player_id"}});
}

void BBHLiveConnection::removeFriendWithId(const id& playerID) {
  callMethodNotificationNameWithObjectsAndKeys("friend_remove", kVorLiveNotificationDidRemoveFriend,
                                               {{playerID, "player_id"}});
}

void BBHLiveConnection::leaveCurrentRoom() {
  callMethodNotificationNameWithDic("room_leave", kVorLiveNotificationDidLogoutOfLive, nullptr);
}

void BBHLiveConnection::exitVornellLive() {
  // Observed before the request goes out, so the answer cannot be missed. leftLive() does not look
  // at the outcome, so a failed request ends the connection as well.
  observe(kVorLiveNotificationDidLogoutOfLive, &BBHLiveConnection::leftLive);
  leaveCurrentRoom();
}

// ---- the common call

void BBHLiveConnection::callMethodNotificationNameWithDic(std::string_view method, std::string_view notificationName,
                                                          const Ref<NSDictionary>& parameters) {
  // Built here, so that the settings and the bundle are read on the main thread only; the
  // thread sends it and reads the reply. Until the outcome has been posted the call holds its
  // connection, and a virtual clock waits for it rather than jump ahead.
  struct InFlight {
    // The block posted to the main thread does not use this or the clock hold; it carries them so
    // that they last until the notification has been posted.
    Ref<BBHLiveConnection> connection;
    Ref<BackendResponse> call;
    std::shared_ptr<Clock::Hold> hold;
    std::string notificationName;
  };
  // Shared, so that what the thread hands on leaves every copy of its block at once.
  auto flight = std::make_shared<InFlight>(InFlight{Ref<BBHLiveConnection>(this), _callRemoteMethodWithParameters(method, parameters),
                                                    std::make_shared<Clock::Hold>(Clock::shared()->holdTime()),
                                                    std::string(notificationName)});
  NSThread::detachNewThreadWithBlock([flight] {
    id result;
    {
      // A detached thread has no pool of its own. This one releases what reading the reply left
      // behind before the result is handed on.
      NSAutoreleasePool pool;
      result = liveResult(*flight->call);
      flight->call = nullptr;  // it holds the connection too
    }
    // Moving the members out leaves the thread without a share in the connection or the clock
    // hold. The final false means it does not wait for the main thread, so it can end at once.
    NSThreadPerformAdditions::performBlockOnMainThread(
        [connection = std::move(flight->connection), hold = std::move(flight->hold),
         name = std::move(flight->notificationName), result] {
          NSNotificationCenter::defaultCenter()->postNotificationNameObject(name, result);
        },
        false);
  });
}

void BBHLiveConnection::callMethodNotificationNameWithObjectsAndKeys(std::string_view method,
                                                                     std::string_view notificationName,
                                                                     ObjectsAndKeys objectsAndKeys) {
  callMethodNotificationNameWithDic(method, notificationName, dictionaryOf(objectsAndKeys));
}

// Hands the outcome straight back to the caller, with no notification and no thread of its own.
id BBHLiveConnection::callMethodWithObjectsAndKeys(std::string_view method, ObjectsAndKeys objectsAndKeys) {
  return synchronousCallMethodWithDic(method, dictionaryOf(objectsAndKeys));
}

// Returns the content, or an NSError for any status other than 1, so the caller has to check which
// of the two it got.
id BBHLiveConnection::synchronousCallMethodWithDic(std::string_view method, const Ref<NSDictionary>& parameters) {
  return liveResult(*_callRemoteMethodWithParameters(method, parameters));
}

// ---- observers

void BBHLiveConnection::startObserving() {
  // In this order: screens observe the same names later, and read what these handlers set.
  observe(kVorLiveNotificationDidLogin, &BBHLiveConnection::loginReceived);
  observe(kVorLiveNotificationDidJoinRoom, &BBHLiveConnection::roomJoined);
  observe(kVorLiveNotificationDidReceiveRoomList, &BBHLiveConnection::roomListReceived);
  // The login is observed twice: loginReceived() passes the reply on as the friends list, and this
  // handler takes the intervals from it.
  observe(kVorLiveNotificationDidLogin, &BBHLiveConnection::loginSettingsReceived);
}

void BBHLiveConnection::observe(std::string_view name, void (BBHLiveConnection::*handler)(NSNotification*)) {
  // A strong reference here would let the notification centre keep the connection alive for good.
  Weak<BBHLiveConnection> weak(this);
  NSNotificationCenter::defaultCenter()->addObserver(
      id(this),
      [weak, handler](NSNotification* notification) {
        // The locked reference also holds the object during the handler, which may give up the
        // shared one.
        if (Ref<BBHLiveConnection> self = weak.lock()) (self.get()->*handler)(notification);
      },
      std::string(name), nullptr);
}

// The content of the login reply serves as the friends list too, so observers of that name are
// told without a second request. An error is not passed on.
void BBHLiveConnection::loginReceived(NSNotification* notification) {
  if (BBHLiveNotificationIsAnError(notification)) return;
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kVorLiveNotificationDidReceiveFriendsList,
                                                                    BBHLiveNotificationResponse(notification));
}

// The reply to joining doubles as the room info, which saves asking for it separately.
void BBHLiveConnection::roomJoined(NSNotification* notification) {
  if (BBHLiveNotificationIsAnError(notification)) return;
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kVorLiveNotificationDidReceiveRoomInfo,
                                                                    BBHLiveNotificationResponse(notification));
}

void BBHLiveConnection::roomListReceived(NSNotification* notification) {
  const auto content = castRef<NSDictionary>(BBHLiveNotificationResponse(notification));
  // An error is no dictionary, so a failed request leaves the last room list in place.
  if (!content) return;
  // Read once, so that the waiting times of all rooms count from the same moment.
  const NSTimeInterval arrival = Clock::shared()->now();
  auto rooms = NSMutableArray::array();
  const auto listed = castRef<NSArray>(content->objectForKey("rooms"));
  // A reply without a "rooms" array is taken as an empty list and does replace the stored one.
  for (const id& entry : listed ? listed->objects() : std::vector<id>()) {
    const auto attributes = castRef<NSDictionary>(entry);
    if (!attributes) continue;
    // A copy, because the reply belongs to the notification and its other observers must not see
    // the added key.
    auto room = NSMutableDictionary::dictionaryWithDictionary(attributes);
    const float wait = liveFloatValue(attributes->objectForKey("next_song_in_seconds")).value_or(0.0f);
    // Turns a relative wait into a fixed date that stays right however late it is read: 12.5 s on
    // an arrival at 1000 gives 1012.5. A missing, unreadable or infinite wait counts as 0, that
    // is, now.
    const NSTimeInterval nextSongAt = arrival + (std::isfinite(wait) ? double(wait) : 0.0);
    room->setObjectForKey(NSDate::dateWithTimeIntervalSinceReferenceDate(nextSongAt), "next_song_at");
    rooms->addObject(room);
  }
  // Replaced only when the new list is complete, so a reader never meets a half-built one.
  storedRoomList_ = rooms;
}

void BBHLiveConnection::loginSettingsReceived(NSNotification* notification) {
  const auto content = castRef<NSDictionary>(BBHLiveNotificationResponse(notification));
  const auto settings = content ? castRef<NSDictionary>(content->objectForKey("settings")) : nullptr;
  // An error or a reply without "settings" leaves all three intervals alone. Each is also judged
  // by itself, so one bad value does not block the others.
  if (!settings) return;
  takeInterval(*settings, "game_ping_interval", gamePingInterval_);
  takeInterval(*settings, "udp_ping_interval", udpPingInterval_);
  takeInterval(*settings, "leaderboard_ping_interval", leaderboardPingInterval_);
}

void BBHLiveConnection::leftLive(NSNotification*) {
  // Takes away all of this connection's handlers, not just this one, so later replies no longer
  // change its state.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // A connection made since (the player came straight back) is not this one's to end.
  if (sharedInstance().get() == this) destroySharedConnection();
}

BOPBOP_REGISTER(BBHLiveConnection) {
  using T = BBHLiveConnection;
  // Selectors reach the shared connection and its readable state; the remote operations are not
  // among them.
  cls.classMethod<&T::sharedConnection>("sharedConnection");
  cls.classMethod<&T::liveConnectionActive>("liveConnectionActive");
  cls.method<&T::settings>("settings");
  cls.method<&T::storedRoomList>("storedRoomList");
  cls.method<&T::gamePingInterval>("gamePingInterval");
  cls.method<&T::udpPingInterval>("udpPingInterval");
  cls.method<&T::leaderboardPingInterval>("leaderboardPingInterval");
}
