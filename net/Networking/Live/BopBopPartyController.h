#pragma once
// The real-time side of live play over one UDP socket: running scores to and from the room's
// live score server, and small broadcast dictionaries among the devices of the room on the local
// network, so that they start a song together and see each other's scores at once.
//
// Sections: the shared controller; the room; the common start; scores.

#include <netinet/in.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "gameplay/BBHLocalPartyController.h"
#include "net/Networking/Live/PartySettings.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSTimer.h"
#include "platform/net/UdpSocket.h"

class BopBopPartyController : public NSObject, public BBHLocalPartyController {
 public:
  // -init: nil when the socket cannot be made. A port that cannot be bound only logs.
  static Ref<BopBopPartyController> create(PartySettings settings = PartySettings::read());
  ~BopBopPartyController() override;

  // ---- the shared controller
  // Made on first use; nil, and tried again next time, while there is no socket.
  static Ref<BopBopPartyController> letsParty();
  static void partysOver();
  // The score packets' throttle is the process's, not a controller's; tests start it afresh.
  static void resetScoreThrottle();

  // ---- the room
  void announceNextSong(const Ref<NSString>& uniqueID);
  // A dotted IPv4 address and a port (text or number); anything that is not one peer leaves the
  // room without a server.
  void setUdpServerPortToken(const Ref<NSString>& address, const id& port, const Ref<NSString>& token);
  void setPlayerArray(const Ref<NSArray>& players);
  const Ref<NSString>& myUserName() const noexcept { return myUserName_; }
  void setMyUserName(const Ref<NSString>& name) { myUserName_ = name; }
  const Ref<NSString>& myPlayerHash() const noexcept { return myPlayerHash_; }
  const Ref<NSMutableDictionary>& seenClients() const noexcept { return seenClients_; }
  const Ref<NSMutableDictionary>& playerHashes() const noexcept { return playerHashes_; }
  void helloTimer(NSTimer* timer);

  // ---- the common start
  void setGoTargetSelector(const id& target, Selector selector) override;
  void justSayWhenForSong(const Ref<NSString>& uniqueID) override;
  bool waitingForFriends() const noexcept { return waitingForFriends_; }

  // ---- scores
  void setScoreUpdateTargetSelector(const id& target, Selector selector) override;
  id scoreUpdateTarget() const override { return scoreUpdateTarget_.lock(); }
  void sendScoreInGame(BBHGame* game) override;

  // The player id the room's server knows a player by.
  static Ref<NSString> playerIdFor(const NSDictionary& player, const std::string& suffix);

 private:
  explicit BopBopPartyController(PartySettings settings) : settings_(std::move(settings)) {}
  bool open();
  void handleDatagram(std::string_view bytes, const sockaddr_in& sender);
  void handleLocalMessage(const NSDictionary& message, const sockaddr_in& sender);
  Ref<NSMutableDictionary> entryForSender(const sockaddr_in& sender);
  void handleScore(const NSDictionary& score);
  bool friendsAreReady(const NSDictionary& message) const;
  void giveStartSignal(bool announce);
  void broadcast(const Ref<NSDictionary>& message);
  // A one-shot timer that holds the controller weakly and goes with it.
  void afterDelay(NSTimeInterval delay, std::function<void(BopBopPartyController&)> action);

  PartySettings settings_;
  Weak<NSObject> target_;
  Selector selector_;
  Ref<UdpSocket> sk_;
  Ref<NSMutableDictionary> seenClients_ = NSMutableDictionary::dictionary();
  bool sendersCapLogged_ = false;
  Ref<NSString> watchingName_;
  bool waitingForFriends_ = false;
  Weak<NSObject> scoreUpdateTarget_;
  Selector scoreUpdateSelector_;
  Ref<NSMutableDictionary> playerHashes_ = NSMutableDictionary::dictionary();
  Ref<NSString> myPlayerHash_;
  Ref<NSString> myUserName_;
  std::vector<Ref<NSTimer>> timers_;
  Ref<NSString> udpServerToken_;
  std::optional<sockaddr_in> udpServerAddr_;
};
