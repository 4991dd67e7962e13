// The application delegate's challenges (pushes stored until answered, the acceptor), its
// alerts (challenge question, purchase suggestion, Facebook logout) and the downloadable song
// that the game service answers with.

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/CommandURL.h"
#include "net/Networking/BBHDownloadableItem.h"
#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHLocalTrackDatabase.h"

namespace {

// A string entry of the dictionary, else the fallback.
std::string textEntry(const NSDictionary* dictionary, std::string_view key, std::string fallback) {
  // A null dictionary or a missing key gives the fallback.
  const auto text = dictionary ? castRef<NSString>(dictionary->objectForKey(key)) : nullptr;
  return text ? text->utf8() : std::move(fallback);
}

}  // namespace

// ---- challenges ----

void BBHAppDelegate::startChallengeWithId(const Ref<NSString>& challengeID) {
  // The acceptor is held until challengeDidCancel or challengeShouldBeginWithGameSettings lets it
  // go.
  challengeAcceptor_ = services().beginChallenge(challengeID, rootViewController_, id(this));
}

void BBHAppDelegate::checkForStoredChallenge() {
  if (storedChallengeID_) askUserIfTheyWantToPlayStoredChallenge();
}

// The flag tells alertViewClickedButtonAtIndex which question was answered, since this alert gets
// no tag. "No" is button 0 and "Yes" button 1, the index that starts the challenge.
void BBHAppDelegate::askUserIfTheyWantToPlayStoredChallenge() {
  makeRef<UIAlertView>("Challenge", std::string(textOf(storedChallengeMsg_)), id(this), "No", std::vector<std::string>{"Yes"})
      ->show();
  challengeAlert_ = true;
}

void BBHAppDelegate::challengeDidCancel(const id&) { challengeAcceptor_ = nullptr; }

// The settings come in by reference, so the acceptor is let go only after the game has been
// started with them.
void BBHAppDelegate::challengeShouldBeginWithGameSettings(const id&, const Ref<NSDictionary>& settings) {
  startGameWithSettings(settings);
  challengeAcceptor_ = nullptr;
}

// ---- alerts and purchases ----

void BBHAppDelegate::alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) {
  // Keeps the delegate alive to the end of the method, whatever the calls below release.
  const Ref<BBHAppDelegate> self(this);
  if (purchaseAlert_) {
    // Keeps the index within the two links that suggestPurchase fills.
    if (buttonIndex == 0 || buttonIndex == 1) {
      // The links come from the game service: only web pages are opened.
      if (const Ref<NSURL> link = command_url::webURL(NSString::stringWithUTF8String(purchaseURLStrings_[buttonIndex]))) {
        UIApplication::sharedApplication()->openURL(link);
      }
    }
  } else if (challengeAlert_) {
    // The id is passed by reference, so it is cleared only after the call. Either answer clears
    // it, so checkForStoredChallenge does not ask about the same challenge again.
    if (buttonIndex == 1 && storedChallengeID_) startChallengeWithId(storedChallengeID_);
    storedChallengeID_ = nullptr;
    storedChallengeMsg_ = nullptr;
  } else if (alertView->tag() == kFacebookAlertTag && buttonIndex == alertView->cancelButtonIndex()) {
    // The Facebook alert's cancel button carries the title "Logout", so the cancel index is the
    // one that logs out.
    services().logoutFromFacebook();
  }
  // Cleared after each answer, or a later Facebook alert would be read as a purchase or a
  // challenge.
  purchaseAlert_ = false;
  challengeAlert_ = false;
}

// Every text and link has its own fallback, so info that is no dictionary still gives a complete
// alert, with both links set to the store's. A button entry with a url replaces only its own link,
// left at 0 and right at 1, the indexes the click handler uses.
void BBHAppDelegate::suggestPurchase(const id& info) {
  const std::string storeLink(textOf(ServiceSettings::stringForKey("storeURL")));
  purchaseURLStrings_[0] = storeLink;
  purchaseURLStrings_[1] = storeLink;
  const auto* purchase = dynamic_cast<const NSDictionary*>(info.get());
  const auto left = purchase ? castRef<NSDictionary>(purchase->objectForKey("leftButton")) : nullptr;
  const auto right = purchase ? castRef<NSDictionary>(purchase->objectForKey("rightButton")) : nullptr;
  purchaseURLStrings_[0] = textEntry(left.get(), "url", purchaseURLStrings_[0]);
  purchaseURLStrings_[1] = textEntry(right.get(), "url", purchaseURLStrings_[1]);
  purchaseAlert_ = true;
  makeRef<UIAlertView>(textEntry(purchase, "title", "Purchase"),
                       textEntry(purchase, "description", "This song is part of one of our premium games."), id(this),
                       textEntry(left.get(), "title", "Cancel"),
                       std::vector<std::string>{textEntry(right.get(), "title", "Purchase")})
      ->show();
}

// Chooses between playing the installed song and downloading the offered one. With version 3
// installed, an offer of version 4 is downloaded, while an offer of version 3, or one without a
// version, which counts as 0, plays the installed copy. An answer that is no BBHDownloadableItem
// can only play an installed song, looked up by the id the download command kept; if there is
// none, nothing happens.
void BBHAppDelegate::setDownloadableTrack(const id& item) {
  BBHRootContainer* container = root();
  if (!container) return;
  const auto* listed = dynamic_cast<const BBHDownloadableItem*>(item.get());
  const Ref<NSDictionary> attributes = listed ? listed->attributes() : nullptr;
  const auto songID = attributes ? castRef<NSString>(attributes->objectForKey(kBBHDownloadableItemUniqueIdentifierKey))
                                 : downloadSongID_;
  const Ref<BBHTrack> installed = songID ? BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(songID) : nullptr;
  const auto version = attributes ? castRef<NSNumber>(attributes->objectForKey(kBBHDownloadableItemVersionKey)) : nullptr;
  if (installed && (!listed || installed->version() >= (version ? version->integerValue() : 0))) {
    container->playTrack(installed);
  } else if (listed) {
    container->downloadTrack(item);
  }
}
