#pragma once
// The client of the live-play room service: login, the rooms, joining one, its information and
// scoreboard, score reports, live friends and leaving.
//
// Every operation runs its remote call synchronously on a thread of its own and posts the
// outcome on the main thread as one of the notifications of gameplay/BBHLiveNotifications.h
// (the reply's content, or an error of the live domain carrying the whole reply). The call
// holds the connection until it has posted. Calls that overlap may post in any order; the
// signed-in fields they write are guarded by BackendConnection.
//
// The connection itself observes its notifications: a login answer is posted again as the
// friends list and sets the polling intervals, a join answer is posted again as the room
// information, and a room list is kept with an absolute next-song time per room.
//
// Sections: the shared connection; the state; remote operations; the common call; observers.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "gameplay/BBHLiveNotifications.h"
#include "gameplay/BBHLiveScoreReporter.h"
#include "net/Networking/Backend/BackendConnection.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/NSMutableArray.h"

class NSNotification;

inline constexpr const char* kVorLiveSettingShouldSendLocation = "kVorLiveSettingShouldSendLocation";

class BBHLiveConnection : public BackendConnection, public BBHLiveScoreReporter {
  BOPBOP_CLASS(BBHLiveConnection, BackendConnection)

  static constexpr int32_t kDefaultGamePingInterval = 15;
  static constexpr int32_t kDefaultUdpPingInterval = 5;
  static constexpr int32_t kDefaultLeaderboardPingInterval = 15;

  // Endpoint, key and secret from the application's settings ("liveEndpoint", "liveApiKey",
  // "liveApiSecret"; the service settings' "liveEndpoint", "apiKey", "apiSecret" where the
  // application answers nil).
  BBHLiveConnection();
  ~BBHLiveConnection() override;
  // -init: the settings' connection, observing its own notifications.
  static Ref<BBHLiveConnection> create();

  // ---- the shared connection
  static Ref<BBHLiveConnection> sharedConnection();  // made on first use
  // Dropped at the end of this turn of the run loop; the next use makes a new one.
  static void destroySharedConnection();
  static bool liveConnectionActive();
  // The shared connection's udpPingInterval, the default while there is none.
  static int32_t currentUdpPingInterval();

  // ---- the state
  const Ref<NSDictionary>& settings() const noexcept { return settings_; }
  void setSettings(Ref<NSDictionary> settings) { settings_ = std::move(settings); }
  const Ref<NSMutableArray>& storedRoomList() const noexcept { return storedRoomList_; }
  int32_t gamePingInterval() const noexcept { return gamePingInterval_; }
  int32_t udpPingInterval() const noexcept { return udpPingInterval_; }
  int32_t leaderboardPingInterval() const noexcept { return leaderboardPingInterval_; }

  // ---- remote operations
  void loginToVornellLiveWithSettings(const Ref<NSDictionary>& settings);
  void getRoomList();
  void joinRoom(const id& roomID);
  void getCurrentRoomInfo();
  void getCurrentScoreboard();
  void sendScoreInGameIsFinished(BBHGame* game, bool isFinished) override;
  void sendScoreInGameAborted(BBHGame* game, bool aborted);
  void addFriendWithId(const id& playerID);
  void removeFriendWithId(const id& playerID);
  void leaveCurrentRoom();
  // Leaves the room; the leave answer, error or not, ends the connection.
  void exitVornellLive();
  void getFriendsList() {}
  void getRoomCategoryList() {}

  // ---- the common call
  using ObjectsAndKeys = std::initializer_list<std::pair<Literal, Literal>>;  // {value, key}
  void callMethodNotificationNameWithDic(std::string_view method, std::string_view notificationName,
                                         const Ref<NSDictionary>& parameters);
  void callMethodNotificationNameWithObjectsAndKeys(std::string_view method, std::string_view notificationName,
                                                    ObjectsAndKeys objectsAndKeys);
  // On the calling thread: the content, or the error.
  id callMethodWithObjectsAndKeys(std::string_view method, ObjectsAndKeys objectsAndKeys);
  id synchronousCallMethodWithDic(std::string_view method, const Ref<NSDictionary>& parameters);

 private:
  void startObserving();
  void observe(std::string_view name, void (BBHLiveConnection::*handler)(NSNotification*));
  void loginReceived(NSNotification* notification);
  void roomJoined(NSNotification* notification);
  void roomListReceived(NSNotification* notification);
  void loginSettingsReceived(NSNotification* notification);
  void leftLive(NSNotification* notification);
  void sendScore(BBHGame* game, std::initializer_list<std::pair<const char*, const char*>> flags);

  Ref<NSDictionary> settings_;
  Ref<NSMutableArray> storedRoomList_;
  int32_t gamePingInterval_ = kDefaultGamePingInterval;
  int32_t udpPingInterval_ = kDefaultUdpPingInterval;
  int32_t leaderboardPingInterval_ = kDefaultLeaderboardPingInterval;
};
