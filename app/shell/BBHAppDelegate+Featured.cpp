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

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::string BBHAppDelegate::startupImagePath() { return ApplicationHome::documentsPath() + "/startupImage"; }

Ref<NSDictionary> BBHAppDelegate::randomOfflineFeaturedInformation() const {
  return BopBopHavocII::randomOfflineFeaturedInformation();
}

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
  startupImageURLStr_ = imageURL ? castRef<NSString>(imageURL->copy()) : nullptr;
  const auto videoAds = castRef<NSDictionary>(featured->objectForKey("videoAds"));
  const auto bootup = videoAds ? castRef<NSNumber>(videoAds->objectForKey("bootup")) : nullptr;
  if (bootup && bootup->doubleValue() != 0) {
    if (BBHRootContainer* container = root()) container->showAdType(0);
  }

  if (startupImageURLStr_ && startupImageURLStr_->length() > 0) {
    const Ref<NSString> stored = defaults->stringForKey(kStartupImageURLStringKey);
    if (!stored || stored->utf8() != startupImageURLStr_->utf8()) downloadStartupImage(startupImageURLStr_);
  } else {
    defaults->removeObjectForKey(kStartupImageURLStringKey);
    std::error_code ignored;
    std::filesystem::remove(startupImagePath(), ignored);
  }
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(kFeaturedInfoBecameAvailable, nullptr);
}

void BBHAppDelegate::downloadStartupImage(const Ref<NSString>& urlString) {
  // The address comes from the service: only a web address is fetched.
  if (!command_url::webURL(urlString) || cancelStartupImageDownload_) return;
  const Ref<BBHAppDelegate> self(this);
  NSNotificationCenter::defaultCenter()->addObserverSelectorNameObject(
      self, Selector("gameWillStartNotification:"), std::string(BBHGameWillStartNotificationName), nullptr);
  startupImageTempPath_ = ApplicationHome::temporaryPath() + "/" + NSUUID::UUID()->UUIDString()->utf8();
  Weak<BBHAppDelegate> weak(self);
  cancelStartupImageDownload_ = services().downloadURLTo(urlString, startupImageTempPath_, [weak](bool failed) {
    if (const Ref<BBHAppDelegate> delegate = weak.lock()) delegate->finishStartupImageDownload(failed);
  });
}

void BBHAppDelegate::gameWillStartNotification(const id&) {
  if (const auto cancel = cancelStartupImageDownload_) cancel();
}

void BBHAppDelegate::finishStartupImageDownload(bool failed) {
  if (!failed && fileExists(startupImageTempPath_)) {
    std::error_code error;
    std::filesystem::rename(startupImageTempPath_, startupImagePath(), error);
    // The temporary folder may lie on another file system.
    if (error) {
      std::filesystem::copy_file(startupImageTempPath_, startupImagePath(),
                                 std::filesystem::copy_options::overwrite_existing, error);
    }
    if (fileExists(startupImagePath()) && startupImageURLStr_) {
      NSUserDefaults::standardUserDefaults()->setObjectForKey(startupImageURLStr_, kStartupImageURLStringKey);
    }
  }
  std::error_code ignored;
  std::filesystem::remove(startupImageTempPath_, ignored);
  cancelStartupImageDownload_ = nullptr;
  startupImageURLStr_ = nullptr;
  NSNotificationCenter::defaultCenter()->removeObserverNameObject(this, std::string(BBHGameWillStartNotificationName),
                                                                  nullptr);
}
