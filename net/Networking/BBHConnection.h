#pragma once
// The game service's client: song listings and categories, the featured information, scores and
// leaderboards, the career upload, push and Facebook tokens, the ranking summary, single songs
// and the friend challenges. Every call is a signed remote call of its BackendConnection.
//
// Most methods deliver by key: the result is set on the receiver's property of that name
// (`setValueForKey`) when the reply is in, on the main thread. Song listings and categories are
// cached for the life of the process.
//
// While it lives it browses the local network for a local song server ("_gaffer._tcp"); once the
// player accepts one, every later call goes there instead.

#include <functional>
#include <string_view>
#include <vector>

#include "net/Networking/Backend/BackendConnection.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/net/NSNetService.h"
#include "platform/ui/UIAlertView.h"
#include "songs/BBHCareerService.h"

class BackendResponse;
class BBHGameController;
class BBHTrack;
class NSArray;
class NSData;
class NSMutableDictionary;

inline constexpr const char* kDidConnectToGafferNotification = "DidConnectToGafferNotification";

class BBHConnection : public BackendConnection,
                      public NSNetServiceBrowserDelegate,
                      public NSNetServiceDelegate,
                      public UIAlertViewDelegate,
                      public BBHCareerService {
  BOPBOP_CLASS(BBHConnection, BackendConnection)

  // Endpoint, key and secret from the application's settings ("appEndpoint", "apiKey",
  // "apiSecret"; the service settings where the application answers nil).
  BBHConnection();
  ~BBHConnection() override;
  // -init: the settings' connection, browsing for a local song server.
  static Ref<BBHConnection> create();
  // +connection: made on first use and never destroyed; also the career service of the awards.
  static Ref<BBHConnection> connection();

  // ---- by key
  void sendTrackListingsForCategoryToKey(NSInteger category, const id& receiver, const Ref<NSString>& key);
  void sendCategoriesInformationToKey(const id& receiver, const Ref<NSString>& key);
  void sendFeaturedInformationToKey(const id& receiver, const Ref<NSString>& key);
  void sendThemeListingsToKey(const id& receiver, const Ref<NSString>& key);
  void sendFriendsListToKey(const id& receiver, const Ref<NSString>& key);
  void submitScoreStreakTotalHitFingerprintWithTrackReceiverKey(NSInteger score, NSInteger streak, NSInteger totalHit,
                                                                const Ref<NSString>& fingerprint, BBHTrack* track,
                                                                const id& receiver, const Ref<NSString>& key);
  void sendScoreReplyForGameToKey(BBHGameController* game, const id& receiver, const Ref<NSString>& key);
  void sendScoreForTrackIDDifficultyLevelPersonalToKey(const Ref<NSString>& trackID, const id& level, bool personal,
                                                       const id& receiver, const Ref<NSString>& key);
  void sendRankingInformationToKey(const id& receiver, const Ref<NSString>& key);
  void sendDownloadableSongWithIdToKeyPurchaseKey(const Ref<NSString>& songID, const id& receiver,
                                                  const Ref<NSString>& key, const Ref<NSString>& purchaseKey);

  // ---- target and selector, or no answer
  void submitCareerInformationTargetSelector(const Ref<NSDictionary>& career, const id& target, Selector selector);
  void submitFacebookConnectSessionInformation(const Ref<NSDictionary>& session);
  void submitDeviceTokenInformation(const Ref<NSDictionary>& token);

  // ---- unsent calls
  Ref<BackendResponse> challengeAFriendWithSongIDDifficultyLevelScoreTapData(const Ref<NSString>& songID,
                                                                              const id& level, NSInteger score,
                                                                              const Ref<NSData>& taps);
  Ref<BackendResponse> challengeFriendsWithChallenge(const Ref<NSString>& userIDs, const Ref<NSString>& challenge);
  Ref<BackendResponse> acceptChallengeAndFetchData(const Ref<NSString>& challenge);
  Ref<BackendResponse> finishChallengeWithScoreTapData(const Ref<NSString>& challenge, NSInteger score,
                                                       const Ref<NSData>& taps);

  // Deletes the shared cookie store's cookies for that URL.
  void clearCookiesFor(const Ref<NSString>& url);

  // ---- caches
  id cachedTrackListingsForCategory(NSInteger category) const;
  void cacheTrackListingsForCategory(const id& listings, NSInteger category);  // nil ignored
  const id& cachedCategories() const noexcept { return cachedCategories_; }
  void cacheCategories(const id& categories) { cachedCategories_ = categories; }  // nil too

  // ---- the local song server
  bool isConnectedToGaffer() const noexcept { return connectedToGaffer_; }
  const Ref<NSString>& gafferIPAddress() const noexcept { return gafferIPAddress_; }
  const Ref<NSString>& gafferPortString() const noexcept { return gafferPortString_; }
  void netServiceBrowserDidFindServiceMoreComing(NSNetServiceBrowser* browser, NSNetService* service,
                                                 bool moreComing) override;
  void netServiceDidResolveAddress(NSNetService* service) override;
  void alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) override;

  // ---- the award keeper's service
  bool isGameServiceReachable() const override;
  void submitCareerInformation(const Ref<NSDictionary>& career, std::function<void(bool success)> reply) override;

  // Reply actions (response, user data).
  void contentReceived(BackendResponse* response, NSObject* userData);
  void trackListingsReceived(BackendResponse* response, NSObject* userData);
  void categoriesReceived(BackendResponse* response, NSObject* userData);
  void dictionaryReceived(BackendResponse* response, NSObject* userData);
  void downloadableTrackReceived(BackendResponse* response, NSObject* userData);
  void careerSubmitted(BackendResponse* response, NSObject* reply);

 private:
  void sendByKey(std::string_view method, const Ref<NSDictionary>& parameters, const char* action, const id& receiver,
                 const Ref<NSString>& key);
  void startBrowsing();

  Ref<NSNetServiceBrowser> gafferBrowser_;
  bool connectedToGaffer_ = false;
  Ref<NSString> gafferIPAddress_;
  Ref<NSString> gafferPortString_;
  Ref<NSMutableDictionary> listingsCache_;
  id cachedCategories_;
  std::vector<Ref<NSNetService>> resolving_;
};
