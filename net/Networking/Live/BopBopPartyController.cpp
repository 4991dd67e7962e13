/*
 * Exchanges archived dictionaries and score packets over one UDP socket and turns them into two
 * callbacks: go for a song, and a changed score list. Incoming bytes are decoded, filtered by
 * sender, then sent to handleScore or merged into a table of senders that decides when a wait
 * ends. justSayWhenForSong opens a wait; a later message or the time-out closes it through
 * giveStartSignal. Scores are matched by player id, so setPlayerArray has to run before others'
 * scores can land or our own can be sent.
 */
#include "net/Networking/Live/BopBopPartyController.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "net/Networking/Live/BBHLiveConnection.h"
#include "net/Networking/Live/LiveGameScore.h"
#include "net/Networking/Live/LiveValues.h"
#include "net/Networking/Live/PartyDatagram.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr NSTimeInterval kReadyDelay = 1.5;
constexpr NSTimeInterval kStartTimeout = 5.0;
constexpr NSTimeInterval kSecondsFrom1970To2001 = 978307200;
// A room is far smaller: more senders than this on the port are a flood.
constexpr NSUInteger kMaximumSenders = 64;
// What devices of a room tell each other; anything else a sender adds is not kept.
constexpr std::array<std::string_view, 7> kMessageKeys = {"next_song_name", "readytogo", "playingnow", "score",
                                                          "perfection",     "player_id", "message"};

Ref<BopBopPartyController>& sharedController() {
  static Ref<BopBopPartyController> shared;
  return shared;
}

// Monotonic instant of the last score packet of the process.
std::optional<NSTimeInterval>& lastScoreSend() {
  // Empty until the first packet, which is therefore never held back.
  static std::optional<NSTimeInterval> last;
  return last;
}

// Exists for its initialiser, which runs at program start and hands the base class a way to reach
// the shared controller. The controller itself, and its socket, are made only when that function
// is called.
const bool kProvidesLetsParty = [] {
  BBHLocalPartyController::setLetsParty([] { return id(BopBopPartyController::letsParty()); });
  return true;
}();

// Lets an id that arrives as a number be hashed as text; a missing value adds nothing.
std::string textOf(const id& value) {
  if (const auto text = castRef<NSString>(value)) return text->utf8();
  return value ? value->description() : std::string();
}

// Null on either side counts as different, so a wait without a song matches no sender.
bool sameValue(const id& value, const Ref<NSString>& song) { return value && song && value->isEqual(song.get()); }

// Gives 0 for other types, which setUdpServerPortToken rejects as a port.
int32_t portNumber(const id& port) {
  if (const auto number = castRef<NSNumber>(port)) return number->intValue();
  if (const auto text = castRef<NSString>(port)) return text->intValue();
  return 0;
}

}  // namespace

// ---- the shared controller

Ref<BopBopPartyController> BopBopPartyController::create(PartySettings settings) {
  // Opening is a separate step so that a failed socket yields null rather than a controller
  // without one.
  Ref<BopBopPartyController> controller(new BopBopPartyController(std::move(settings)));
  return controller->open() ? controller : nullptr;
}

bool BopBopPartyController::open() {
  Weak<BopBopPartyController> weak(this);
  // The controller owns the socket; a strong capture here would form a cycle and keep both alive.
  sk_ = UdpSocket::create([weak](std::string_view bytes, const sockaddr_in& sender) {
    if (Ref<BopBopPartyController> self = weak.lock()) self->handleDatagram(bytes, sender);
  });
  if (!sk_) {
    NSLog("BopParty: Failed to create listen socket");
    return false;
  }
  const auto address = ipv4SocketAddress(settings_.bindAddress, settings_.port);
  // Not fatal: an unbound UDP socket can still send, and replies come back to the port the system
  // gives it.
  if (!address || !sk_->bindTo(*address)) NSLog("BopParty: Failed to bind socket to port.  Server communication only");
  sk_->enableBroadcast();
  sk_->scheduleInCurrentRunLoop();
  return true;
}

BopBopPartyController::~BopBopPartyController() {
  for (const Ref<NSTimer>& timer : timers_) timer->invalidate();
}

Ref<BopBopPartyController> BopBopPartyController::letsParty() {
  Ref<BopBopPartyController>& shared = sharedController();
  if (!shared) shared = create();
  return shared;
}

void BopBopPartyController::partysOver() { sharedController() = nullptr; }

void BopBopPartyController::resetScoreThrottle() { lastScoreSend().reset(); }

// ---- the room

void BopBopPartyController::announceNextSong(const Ref<NSString>& uniqueID) {
  if (uniqueID) broadcast(NSDictionary::dictionaryWithObjectForKey(uniqueID, "next_song_name"_ns));
}

void BopBopPartyController::setUdpServerPortToken(const Ref<NSString>& address, const id& port,
                                                  const Ref<NSString>& token) {
  udpServerToken_ = token;
  // Cleared first, so each early return below leaves no server rather than the previous one.
  udpServerAddr_.reset();
  const int32_t portValue = portNumber(port);
  // Checked before the cast to 16 bits, where 70000 would wrap to 4464 and name a different port.
  if (!address || portValue <= 0 || portValue > 65535) return;
  const auto server = ipv4SocketAddress(address->utf8(), static_cast<uint16_t>(portValue));
  if (server && isUnicastAddress(server->sin_addr)) udpServerAddr_ = server;
}

Ref<NSString> BopBopPartyController::playerIdFor(const NSDictionary& player, const std::string& suffix) {
  // The order of the parts matters: user_id 7, username "kim" and suffix "x" hash the text
  // "7kimx". Incoming player_id values are looked up by this result.
  return NSString::stringWithUTF8String(
      md5Hex(textOf(player.objectForKey("user_id")) + textOf(player.objectForKey("username")) + suffix));
}

void BopBopPartyController::setPlayerArray(const Ref<NSArray>& players) {
  // Starting from an empty table drops players who left, together with the scores gathered for the
  // earlier list.
  playerHashes_ = NSMutableDictionary::dictionary();
  if (!players) return;
  for (const id& entry : *players) {
    const auto player = castRef<NSDictionary>(entry);
    if (!player) continue;
    const Ref<NSString> playerId = playerIdFor(*player, settings_.playerIdSuffix);
    if (liveBoolValue(player->objectForKey("is_you"))) {
      // The first own id is kept for the controller's life, while the name follows each new list.
      if (!myPlayerHash_) myPlayerHash_ = playerId;
      myUserName_ = castRef<NSString>(player->objectForKey("username"));
    } else {
      // Copied as mutable because handleScore later writes score and perfection into this entry.
      playerHashes_->setObjectForKey(player->mutableCopy(), playerId);
    }
  }
}

void BopBopPartyController::helloTimer(NSTimer*) {
  broadcast(NSDictionary::dictionaryWithEntries({{"message", "hello"}}));
}

void BopBopPartyController::broadcast(const Ref<NSDictionary>& message) {
  const Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(message);
  if (!archive) return;
  const std::string_view bytes(static_cast<const char*>(archive->bytes()), archive->length());
  for (const sockaddr_in& destination : settings_.broadcastDestinations) sk_->sendTo(bytes, destination);
}

// ---- datagrams

void BopBopPartyController::handleDatagram(std::string_view bytes, const sockaddr_in& sender) {
  const PartyDatagram datagram = decodePartyDatagram(bytes);
  switch (datagram.kind) {
    case PartyDatagram::Kind::ServerScore:
      // Only the room's own server speaks for the players' scores.
      if (udpServerAddr_ && sameSocketAddress(*udpServerAddr_, sender)) handleScore(*datagram.dictionary);
      return;
    case PartyDatagram::Kind::LocalMessage:
      if (isLocalSubnetAddress(sender.sin_addr)) handleLocalMessage(*datagram.dictionary, sender);
      return;
    case PartyDatagram::Kind::Malformed:
      NSLog("Packet data failure");
      return;
  }
}

Ref<NSMutableDictionary> BopBopPartyController::entryForSender(const sockaddr_in& sender) {
  const Ref<NSString> key = NSString::stringWithUTF8String(socketAddressText(sender));
  // Looked up before the limit is tested, so the 64 known senders are still served when the table
  // is full and only a 65th is refused.
  if (auto entry = castRef<NSMutableDictionary>(seenClients_->objectForKey(key))) return entry;
  if (seenClients_->count() >= kMaximumSenders) {
    // Logged once per controller, or a flood of packets would flood the log too.
    if (!sendersCapLogged_) {
      NSLog("BopParty: more than %d senders on the port, new ones are ignored", static_cast<int>(kMaximumSenders));
    }
    sendersCapLogged_ = true;
    return nullptr;
  }
  const Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionary();
  seenClients_->setObjectForKey(entry, key);
  return entry;
}

void BopBopPartyController::handleLocalMessage(const NSDictionary& message, const sockaddr_in& sender) {
  const Ref<NSMutableDictionary> entry = entryForSender(sender);
  if (!entry) return;
  // Merges instead of replacing: a "hello" leaves the sender's earlier next_song_name and
  // readytogo in place, which friendsAreReady relies on.
  for (std::string_view key : kMessageKeys) {
    if (const id value = message.objectForKey(key)) entry->setObjectForKey(value, key);
  }
  // Shifts the clock's count from 2001 to 1970 and drops the fraction, so lastseen is whole Unix
  // seconds.
  const double seconds = std::floor(Clock::shared()->now() + kSecondsFrom1970To2001);
  entry->setObjectForKey(NSNumber::numberWithLongLong(static_cast<long long>(seconds)), "lastseen");
  if (message.objectForKey("score")) handleScore(message);
  if (!waitingForFriends_) return;
  // Runs after the merge, so the message that completes the count is itself counted.
  if (!friendsAreReady(message)) return;
  giveStartSignal(true);
}

// Compares how many senders announced the watched song with how many are ready for it. With three
// announced and two ready, 3 <= 2 fails and the wait goes on; the third readytogo makes it 3 <= 3.
// If nobody announced it, 0 <= 0 holds at once. A sender already playing the song ends the wait
// whatever the counts.
bool BopBopPartyController::friendsAreReady(const NSDictionary& message) const {
  NSUInteger announced = 0, ready = 0;
  for (const auto& [key, value] : *seenClients_) {
    const auto client = castRef<NSDictionary>(value);
    if (sameValue(client->objectForKey("next_song_name"), watchingName_)) ++announced;
    if (sameValue(client->objectForKey("readytogo"), watchingName_)) ++ready;
  }
  return announced <= ready || sameValue(message.objectForKey("playingnow"), watchingName_);
}

// ---- the common start

void BopBopPartyController::setGoTargetSelector(const id& target, Selector selector) {
  target_ = target.get();
  selector_ = selector;
}

// Both delays count from this call: at 1.5 seconds the others hear that this device is ready, and
// at 5 seconds a wait that is still open ends without them.
void BopBopPartyController::justSayWhenForSong(const Ref<NSString>& uniqueID) {
  watchingName_ = uniqueID;
  waitingForFriends_ = true;
  afterDelay(kStartTimeout, [](BopBopPartyController& self) {
    if (self.waitingForFriends_) self.giveStartSignal(false);
  });
  // The song asked for now, even when a later request has replaced it by then.
  afterDelay(kReadyDelay, [uniqueID](BopBopPartyController& self) {
    if (uniqueID) self.broadcast(NSDictionary::dictionaryWithObjectForKey(uniqueID, "readytogo"_ns));
  });
}

// A message from a friend passes true, the time-out false. With true the wait ends and playingnow
// goes out even when no target responds.
void BopBopPartyController::giveStartSignal(bool announce) {
  const id target = target_.lock();
  const bool responds = target && target->respondsToSelector(selector_);
  // After the time-out nobody is told to go when nobody listens; the wait goes on for a later
  // message then.
  if (!announce && !responds) return;
  // Cleared before the target runs, so a new wait that the target opens from its callback is not
  // wiped out.
  waitingForFriends_ = false;
  if (responds) target->performSelector(selector_);
  if (announce && watchingName_) broadcast(NSDictionary::dictionaryWithObjectForKey(watchingName_, "playingnow"_ns));
}

void BopBopPartyController::afterDelay(NSTimeInterval delay, std::function<void(BopBopPartyController&)> action) {
  // Fired one-shot timers are no longer valid; dropping them here keeps the list from growing with
  // each request.
  std::erase_if(timers_, [](const Ref<NSTimer>& timer) { return !timer->isValid(); });
  Weak<BopBopPartyController> weak(this);
  timers_.push_back(NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(delay, false, [weak, action = std::move(action)](NSTimer*) {
    // The strong reference holds the controller until the action is done, even if the action
    // releases the last other one.
    if (Ref<BopBopPartyController> self = weak.lock()) action(*self);
  }));
}

// ---- scores

void BopBopPartyController::setScoreUpdateTargetSelector(const id& target, Selector selector) {
  scoreUpdateTarget_ = target.get();
  scoreUpdateSelector_ = selector;
}

// Serves both server packets and local messages. An id outside the current list is ignored, and
// that includes our own, which setPlayerArray leaves out of the table.
void BopBopPartyController::handleScore(const NSDictionary& score) {
  const auto player = castRef<NSMutableDictionary>(playerHashes_->objectForKey(score.objectForKey("player_id")));
  const id points = score.objectForKey("score");
  const id perfection = score.objectForKey("perfection");
  // All three are checked before the first write, so a score is never paired with the perfection
  // of an older message.
  if (!player || !points || !perfection) return;
  player->setObjectForKey(points, "score");
  player->setObjectForKey(perfection, "perfection");
  const id target = scoreUpdateTarget_.lock();
  if (target && scoreUpdateSelector_ && target->respondsToSelector(scoreUpdateSelector_)) {
    // The target receives the whole list of other players, not just the one that changed.
    target->performSelectorWithObject(scoreUpdateSelector_, playerHashes_->allValues());
  }
}

void BopBopPartyController::sendScoreInGame(BBHGame* game) {
  // Monotonic time, so a change of the wall clock can neither block nor hurry the packets.
  const NSTimeInterval now = Clock::shared()->monotonic();
  std::optional<NSTimeInterval>& last = lastScoreSend();
  // With an interval of 2 seconds and a last packet at 10.0, a call at 11.5 returns here and one
  // at 12.0 goes on.
  if ((last && now - *last < BBHLiveConnection::currentUdpPingInterval()) || !myPlayerHash_) return;
  const std::optional<LiveGameScore> played = liveGameScore(game);
  if (!played) return;
  // Marked only once there is a score, so a game without one does not use up the turn.
  last = now;
  const int32_t score = played->score;
  const int32_t perfection = played->perfection;
  // Broadcasts can loop back to the device that sent them, so a single entry need not mean that
  // anyone else is there.
  if (seenClients_->count() > 1) {
    broadcast(NSDictionary::dictionaryWithEntries({{"score", score}, {"perfection", perfection}, {"player_id", myPlayerHash_}}));
  }
  if (!udpServerAddr_) return;
  // Plain text rather than an archive, in a fixed order: token, score, perfection, name, as in
  // "tok,1200,87,kim".
  const Ref<NSString> packet = NSString::stringWithFormat("%@,%d,%d,%@", udpServerToken_, score, perfection, myUserName_);
  sk_->sendTo(packet->utf8(), *udpServerAddr_);
}
