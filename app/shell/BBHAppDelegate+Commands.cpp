// The application delegate's URL commands: URLs of the application's own scheme, held until the
// home screen is up, then read as a command (the host) with arguments (the path components).

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/CommandURL.h"
#include "net/Networking/Additions/KNReachability.h"
#include "net/Networking/BBHConnection.h"
#include "net/Settings/KNAppSpecificSettingsController.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "songs/BBHGameSettingsKeys.h"
#include "songs/BBHLocalTrackDatabase.h"
#include "songs/BBHTrack.h"

namespace {

// The path components after the leading "/".
Ref<NSArray> argumentsOf(const NSURL& url) {
  // A path /abc/3 splits into "/", "abc" and "3"; the first is dropped, so "abc" is argument 0. A
  // URL without components gives an empty array and not null, so callers can dereference the
  // result.
  const Ref<NSArray> components = url.pathComponents();
  auto arguments = NSMutableArray::array();
  if (!components) return arguments;
  for (const id& component : *components) {
    const auto text = castRef<NSString>(component);
    if (text && text->utf8() != "/") arguments->addObject(text);
  }
  return arguments;
}

// An index past the end gives null, so a command can test for a left-out argument without counting
// first.
Ref<NSString> argument(const NSArray& arguments, NSUInteger index) {
  return index < arguments.count() ? castRef<NSString>(arguments.objectAtIndex(index)) : nullptr;
}

// A URL handed on for opening, or nil with the handler's log line.
Ref<NSURL> webURLForCommand(const NSURL& url, const char* command) {
  // The target has slashes of its own, so it is taken from the text after the command and not from
  // the path components. The result can be null, and the callers differ there: externalurl opens
  // nothing, while fullscreenurl and minibrowserurl still call their handlers.
  const Ref<NSString> remainder = command_url::remainderAfterCommand(url, command);
  Ref<NSURL> target = command_url::webURL(remainder);
  if (!target) NSLog(std::string(command) + " handler: can't make url from: %@", url.resourceSpecifier());
  return target;
}

}  // namespace

// URLs of other schemes go to the base class. Until handleLaunchURL has run, a URL of the own
// scheme is only stored, in a single slot, and the answer is true although the command has not run
// yet; its real answer goes to the launchURLHandled hook later.
bool BBHAppDelegate::applicationHandleOpenURL(UIApplication* application, const Ref<NSURL>& url) {
  const Ref<NSString> scheme = url ? url->scheme() : nullptr;
  const Ref<NSString> own = defaultURLScheme();
  if (!scheme || !own || scheme->utf8() != own->utf8()) return base().applicationHandleOpenURL(application, url);
  if (didHandleLaunchURL_) return handleCommandURL(url);
  launchURL_ = url;
  return true;
}

void BBHAppDelegate::handleLaunchURL() {
  // Set before the stored URL runs, and also when there is none, so that from here on URLs are run
  // at once.
  didHandleLaunchURL_ = true;
  const Ref<NSURL> url = std::move(launchURL_);
  if (!url) return;
  const bool answer = handleCommandURL(url);
  if (runHooks_.launchURLHandled) runHooks_.launchURLHandled(answer);
}

// Null stands for an application without a scheme of its own; both callers then treat no URL as
// theirs.
Ref<NSString> BBHAppDelegate::defaultURLScheme() const {
  const std::string scheme = UIApplication::sharedApplication()->ownURLScheme();
  return scheme.empty() ? nullptr : NSString::stringWithUTF8String(scheme);
}

// Only play and playliveroom can answer true. The other commands end in false even after they have
// acted, so false does not mean that nothing happened. The host is put in lower case before it is
// compared, but the scheme has to match exactly.
bool BBHAppDelegate::handleCommandURL(const Ref<NSURL>& url) {
  const Ref<NSString> scheme = url ? url->scheme() : nullptr;
  const Ref<NSString> own = defaultURLScheme();
  if (!scheme || !own || scheme->utf8() != own->utf8()) return false;
  const Ref<NSString> host = url->host();
  const std::string command = host ? host->lowercaseString()->utf8() : std::string();
  const Ref<NSArray> arguments = argumentsOf(*url);

  if (command == "play") return startPlayCommand(arguments);
  if (command == "fullscreenurl") {
    handleFullscreenURL(webURLForCommand(*url, "fullscreenurl"));
  } else if (command == "minibrowserurl") {
    handleMinibrowserURL(webURLForCommand(*url, "minibrowserurl"));
  } else if (command == "externalurl") {
    if (const Ref<NSURL> target = webURLForCommand(*url, "externalurl")) {
      UIApplication::sharedApplication()->openURL(target);
    }
  } else if (command == "popup") {
    if (const auto text = command_url::popupText(command_url::rawPathWithoutLeadingSlash(*url))) {
      // No delegate is passed, so closing this alert does not reach alertViewClickedButtonAtIndex
      // and its flags.
      makeRef<UIAlertView>(text->title, text->message, nullptr, "OK", std::vector<std::string>{})->show();
    }
  } else if (command == "challenge") {
    if (const Ref<NSString> challengeID = argument(*arguments, 0); challengeID && challengeID->length() > 0) {
      startChallengeWithId(challengeID);
    }
  } else if (command == "download") {
    const Ref<NSString> songID = command_url::remainderAfterCommand(*url, "download");
    if (!songID || songID->length() == 0) return false;
    // Kept for setDownloadableTrack, which falls back on it when the answer carries no attributes.
    downloadSongID_ = songID;
    const Ref<BBHTrack> installed = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(songID);
    const auto endpoint = castRef<NSString>(KNAppSpecificSettingsController::settingNamed("appEndpoint"));
    const Ref<NSURL> service = endpoint ? NSURL::URLWithString(endpoint->utf8()) : nullptr;
    BBHRootContainer* container = root();
    // The installed copy is played at once only when the status is 0. Otherwise the service is
    // asked even about an installed song, and setDownloadableTrack compares the versions once the
    // answer is there.
    if (installed && container && KNReachability::sharedReachability()->internetConnectionStatusForURL(service) == 0) {
      container->playTrack(installed);
    } else {
      BBHConnection::connection()->sendDownloadableSongWithIdToKeyPurchaseKey(songID, id(this), "downloadableTrack"_ns,
                                                                              "purchaseInfo"_ns);
    }
  } else if (command == "facebookconnect") {
    if (!services().facebookIsLoggedIn()) {
      services().showFacebookLoginPanel();
    } else {
      auto alert = makeRef<UIAlertView>("Connected with Facebook", "You are already connected with Facebook.", id(this),
                                        "Logout", std::vector<std::string>{"OK"});
      // The click handler knows this alert by its tag, as neither of the two flags is set for it.
      alert->setTag(kFacebookAlertTag);
      alert->show();
    }
  } else if (command == "playliveroom") {
    const Ref<NSString> roomID = argument(*arguments, 0);
    BBHRootContainer* container = root();
    if (!roomID || roomID->length() == 0 || !container) return false;
    // integerValue gives 0 for text that does not start with a number, so such an id asks for room
    // 0.
    const auto room = NSDictionary::dictionaryWithEntries({{"id", NSNumber::numberWithInteger(roomID->integerValue())}});
    const Ref<UIViewController> screen = services().liveRoomScreen(room, container->currentContentViewController());
    if (!screen) return false;
    container->replaceContentViewWith(screen);
    return true;
  }
  return false;
}

// All checks come before the settings are built, so a false answer means that no game was started.
// Refused are an empty song id, a game already in progress, a song that is not installed and a
// level the song does not offer. With the arguments "abc" and "3" level 3 is asked for; with "abc"
// alone it is the first level the song lists.
bool BBHAppDelegate::startPlayCommand(const Ref<NSArray>& arguments) {
  const Ref<NSString> songID = argument(*arguments, 0);
  if (!songID || songID->length() == 0 || gameInProgress_) return false;
  const Ref<BBHTrack> track = BBHLocalTrackDatabase::sharedDatabase()->trackForUniqueID(songID);
  if (!track) return false;
  Ref<NSNumber> level;
  if (const Ref<NSString> levelText = argument(*arguments, 1)) {
    // Text without a leading number gives 0, which passes the check below only if the song offers
    // level 0.
    level = NSNumber::numberWithInteger(levelText->integerValue());
  } else if (const Ref<NSArray>& levels = track->difficultyLevels(); levels && levels->count() > 0) {
    level = castRef<NSNumber>(levels->objectAtIndex(0));
  }
  // A level the song cannot play would start a game of another chart, or of none.
  if (!level || !track->offersDifficultyLevel(level->integerValue())) return false;
  auto settings = NSMutableDictionary::dictionary();
  settings->setObjectForKey(track, kBBHGameTrack);
  settings->setObjectForKey(level, kBBHGameDifficultyLevel);
  settings->setObjectForKey(NSNumber::numberWithInt(1), kBBHGameNumberOfPlayers);
  // The key is set only when the user's setting is on; otherwise it is absent, not false.
  if (NSUserDefaults::standardUserDefaults()->boolForKey("kBBHConvertShakesToTaps")) {
    settings->setObjectForKey(NSNumber::numberWithBool(true), kBBHGameShakesDisabled);
  }
  startGameWithSettings(settings);
  return true;
}

// The url may be null when the command's target could not be read, and the service is asked for a
// screen all the same. Without a container or a screen the present content stays.
void BBHAppDelegate::handleFullscreenURL(const Ref<NSURL>& url) {
  BBHRootContainer* container = root();
  if (!container) return;
  const Ref<UIViewController> screen =
      services().featuredScreen(url ? url->absoluteString() : nullptr, container->currentContentViewController());
  if (screen) container->replaceContentViewWith(screen);
}

// Puts the browser over the present content as a modal screen, where the fullscreen command
// replaces the content. A null url is passed on to the service, and if no browser comes back
// nothing is shown.
void BBHAppDelegate::handleMinibrowserURL(const Ref<NSURL>& url) {
  BBHRootContainer* container = root();
  if (!container) return;
  if (const Ref<UIViewController> browser = services().browserScreen(url)) {
    container->presentModalViewControllerAnimated(browser, true);
  }
}

// Only the exact scheme "http" goes on to the browser; a null URL or one of another scheme is
// dropped.
void BBHAppDelegate::handleAdvertismentURL(const Ref<NSURL>& url) {
  const Ref<NSString> scheme = url ? url->scheme() : nullptr;
  if (scheme && scheme->utf8() == "http") handleMinibrowserURL(url);
}
