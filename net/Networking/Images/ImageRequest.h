#pragma once
// A web request for one image: decodes the bytes for its delegate and keeps a disk copy, which
// stands in for the network for four days. Disk copies are named by the MD5 of the URL's text
// and lie in Documents/"ImageRequestCache" of the application home (this user's alone).

#include <string>

#include "net/Networking/Images/WebRequest.h"
#include "platform/graphics/UIImage.h"

class ImageRequest;

class ImageRequestDelegate {
 public:
  virtual ~ImageRequestDelegate() = default;
  virtual void imageRequestReceivedImage(ImageRequest* request, UIImage* image) = 0;
  virtual void imageRequestFailedWithError(ImageRequest* request, NSError* error) = 0;
};

class ImageRequest : public WebRequest {
  BOPBOP_CLASS(ImageRequest, WebRequest)

  static constexpr double kDiskCopyLifetime = 345600;  // four days
  static constexpr int kUndecodableImage = 1;

  ImageRequest() = default;
  explicit ImageRequest(const Ref<NSURL>& url) { setUrl(url); }

  id delegate() const { return delegate_.lock(); }  // not retained
  void setDelegate(const id& delegate) { delegate_ = delegate; }

  // A fresh disk copy's file URL replaces the given URL.
  void setUrl(const Ref<NSURL>& url) override;
  static std::string cachePathForURL(const Ref<NSURL>& url);
  // The file URL of a disk copy younger than four days, else nil.
  static Ref<NSURL> cachedURLForURL(const Ref<NSURL>& url);
  static void cacheImageDataForURL(const NSData& data, const Ref<NSURL>& url);

  void fetchComplete() override;
  void fetchFailed(NSError* error) override;

 private:
  Weak<NSObject> delegate_;
};
