// The application delegate's featured information: kept for the home screen, with the store link
// of the sibling product, the start-up interstitial and the start-up image that it names.

#include <filesystem>

#include "app/shell/BBHAppDelegate.h"
#include "app/shell/CommandURL.h"
#include "app/shell/KNAppSpecificSettingsController+BopBopHavocII.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr char kStartupImageURLStringKey[] = "kBBHStartupImageURLString";
constexpr char kSiblingStoreURLKey[] = "BopBopJiveAppStoreURL";
constexpr char kFeaturedInfoBecameAvailable[] = "BBHFeaturedInfoBecameAvailableNotification";

// The error_code overload keeps a missing or unreadable path from throwing; either one answers
// false, as does a folder.
bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::string BBHAppDelegate::startupImagePath() { return ApplicationHome::documentsPath() + "/startupImage"; }

Ref<NSDictionary> BBHAppDelegate::randomOfflineFeaturedInformation() const {
  return BopBopHavocII::randomOfflineFeaturedInformation();
}

// Reached through setValueForKey when the game service answers under "featuredInformation".
// Anything that is not a dictionary, nil included, is replaced by a random offline set, so the
// steps below have the same shape of data with or without the network.
void BBHAppDelegate::setFeaturedInformation(const id& information) {
  const Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
  auto featured = castRef<NSDictionary>(information);
  if (!featured) featured = randomOfflineFeaturedInformation();
  featuredInformation_ = castRef<NSDictionary>(featured->copy());

  // Values of the wrong type count as absent.
  if (const auto storeLink = castRef<NSString>(featured->objectForKey(kSiblingStoreURLKey))) {
    defaults->setObjectForKey(storeLink, kSiblingStoreURLKey);
  }
  const auto imageURL = castRef<NSString>(featured->objectForKey("loadingSrc"));
  const auto videoAds = castRef<NSDictionary>(featured->objectForKey("videoAds"));
  const auto bootup = videoAds ? castRef<NSNumber>(videoAds->objectForKey("bootup")) : nullptr;
  // A missing number and zero both mean no interstitial, and without a root container there is
  // nothing to show it on.
  if (bootup && bootup->doubleValue() != 0) {
    if (BBHRootContainer* container = root()) container->showAdType(0);
  }

  if (imageURL && imageURL->length() > 0) {
    // The recorded address is written only after its image has been stored, so an equal address
    // means the image was already fetched and the download is skipped.
    const Ref<NSString> stored = defaults->stringForKey(kStartupImageURLStringKey);
    if (!stored || stored->utf8() != imageURL->utf8()) downloadStartupImage(castRef<NSString>(imageURL->copy()));
  } else {
    cancelStartupImageDownload();
    // Record and file go together: with the record left behind, naming the same address again
    // would skip the fetch although the image is gone.
    defaults->removeObjectForKey(kStartupImageURLStringKey);
    std::error_code ignored;
    std::filesystem::remove(startupImagePath(), ignored);
  }
  // Posted after featuredInformation_ is set, so observers can read it at once. It does not wait
  // for the start-up image.
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kFeaturedInfoBecameAvailable, nullptr);
}

void BBHAppDelegate::downloadStartupImage(const Ref<NSString>& urlString) {
  // A filled slot means a fetch is running. The same address lets it go on; another one cancels it
  // first.
  if (cancelStartupImageDownload_) {
    if (urlString && startupImageURLStr_ && urlString->utf8() == startupImageURLStr_->utf8()) return;
    // The address named last is the one to keep.
    cancelStartupImageDownload();
  }
  // The address comes from the service: only a web address is fetched.
  if (!command_url::webURL(urlString)) return;
  const Ref<BBHAppDelegate> self(this);
  NSNotificationCenter::defaultCenter()->addObserverSelectorNameObject(
      self, Selector("gameWillStartNotification:"), std::string(BBHGameWillStartNotificationName), nullptr);
  // The fresh UUID gives each fetch its own file and also serves as its identity when
  // finishStartupImageDownload compares paths.
  const std::string temporaryPath = ApplicationHome::temporaryPath() + "/" + NSUUID::UUID()->UUIDString()->utf8();
  // Address and path are set before the request, because the answer may come before downloadURLTo
  // returns.
  startupImageURLStr_ = urlString;
  startupImageTempPath_ = temporaryPath;
  // The pending fetch must not keep the delegate alive; an answer that comes after its end is
  // dropped.
  Weak<BBHAppDelegate> weak(self);
  auto cancel = services().downloadURLTo(urlString, temporaryPath, [weak, urlString, temporaryPath](bool failed) {
    if (const Ref<BBHAppDelegate> delegate = weak.lock()) delegate->finishStartupImageDownload(failed, urlString, temporaryPath);
  });
  // Unless it has already answered.
  if (startupImageTempPath_ == temporaryPath) cancelStartupImageDownload_ = std::move(cancel);
}

void BBHAppDelegate::gameWillStartNotification(const id&) { cancelStartupImageDownload(); }

// The function is copied before the call, since its answer may empty the member and would
// otherwise destroy the function while it runs.
void BBHAppDelegate::cancelStartupImageDownload() {
  // The cancelled fetch's answer clears the slot.
  if (const auto cancel = cancelStartupImageDownload_) cancel();
}

void BBHAppDelegate::finishStartupImageDownload(bool failed, const Ref<NSString>& urlString,
                                               const std::string& temporaryPath) {
  // A failed fetch skips this block, so the earlier image and its recorded address stay as they
  // were.
  if (!failed && fileExists(temporaryPath)) {
    std::error_code error;
    std::filesystem::rename(temporaryPath, startupImagePath(), error);
    // The temporary folder may lie on another file system.
    if (error) {
      error.clear();
      // Without overwrite_existing the copy would fail whenever an earlier start-up image is
      // present.
      std::filesystem::copy_file(temporaryPath, startupImagePath(), std::filesystem::copy_options::overwrite_existing,
                                 error);
    }
    if (!error) NSUserDefaults::standardUserDefaults()->setObjectForKey(urlString, kStartupImageURLStringKey);
  }
  std::error_code ignored;
  // After a successful rename nothing is left here, which is no error; after a copy or a failure
  // this clears the remains.
  std::filesystem::remove(temporaryPath, ignored);
  // A replaced fetch that answers late leaves its successor alone.
  if (temporaryPath != startupImageTempPath_) return;
  // Emptying the slot lets the next downloadStartupImage start without cancelling anything.
  cancelStartupImageDownload_ = nullptr;
  startupImageURLStr_ = nullptr;
  startupImageTempPath_.clear();
  NSNotificationCenter::defaultCenter()->removeObserverNameObject(this, std::string(BBHGameWillStartNotificationName),
                                                                  nullptr);
}
