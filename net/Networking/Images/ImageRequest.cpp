/*
 * Setting the URL decides where the bytes come from: a fresh disk copy's file URL takes the place
 * of the web URL before the fetch starts. When the bytes are in, fetchComplete decodes them,
 * writes the disk copy if they came from the web, and tells the delegate. Failed transfers and
 * undecodable bytes reach the delegate through the same error callback.
 */
#include "net/Networking/Images/ImageRequest.h"

#include <sys/stat.h>

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

std::string diskCopyFolder() {
  std::string folder = ApplicationHome::documentsPath() + "/ImageRequestCache";
  ::mkdir(folder.c_str(), 0700);  // an existing folder is fine
  return folder;
}

}  // namespace

std::string ImageRequest::cachePathForURL(const Ref<NSURL>& url) {
  return diskCopyFolder() + "/" + md5Hex(url ? url->absoluteString()->utf8() : std::string());
}

Ref<NSURL> ImageRequest::cachedURLForURL(const Ref<NSURL>& url) {
  // A file URL never gets a disk copy, so setUrl leaves it as it is.
  if (!url || url->isFileURL()) return nullptr;
  const std::string path = cachePathForURL(url);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  Ref<NSDate> written = NSDate::dateWithTimeIntervalSince1970(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) * 1e-9);
  // The age is counted from the file's modification time: 345599 seconds is still fresh, 345600 is
  // not.
  if (-written->timeIntervalSinceNow() >= kDiskCopyLifetime) return nullptr;
  return NSURL::fileURLWithPath(path);
}

void ImageRequest::cacheImageDataForURL(const NSData& data, const Ref<NSURL>& url) {
  FileData::writeToFile(static_cast<const uint8_t*>(data.bytes()), data.length(), cachePathForURL(url), true);
}

void ImageRequest::setUrl(const Ref<NSURL>& url) {
  Ref<NSURL> diskCopy = cachedURLForURL(url);
  WebRequest::setUrl(diskCopy ? diskCopy : url);
}

void ImageRequest::fetchComplete() {
  id listener = delegate();
  auto* told = dynamic_cast<ImageRequestDelegate*>(listener.get());
  // Without a listening delegate the bytes are neither decoded nor kept on disk.
  if (!told) return;
  const Ref<NSMutableData>& data = receivedData();
  Ref<UIImage> image = data ? UIImage::imageWithData(static_cast<const uint8_t*>(data->bytes()), data->length()) : nullptr;
  if (!image) {
    Ref<NSError> error = makeRef<NSError>("ImageRequest"_ns, kUndecodableImage, nullptr);
    told->imageRequestFailedWithError(this, error.get());
    return;
  }
  // Only bytes that decode are kept: a bad answer would otherwise be served for four days.
  if (!url()->isFileURL()) cacheImageDataForURL(*data, url());
  told->imageRequestReceivedImage(this, image.get());
}

void ImageRequest::fetchFailed(NSError* error) {
  id listener = delegate();
  if (auto* told = dynamic_cast<ImageRequestDelegate*>(listener.get())) told->imageRequestFailedWithError(this, error);
}

BOPBOP_REGISTER(ImageRequest) {}
