#pragma once
// One file fetched into memory and written to its target path in one go once complete. The
// delegate (not owned) is sent the selector once, on success and on failure alike; it then reads
// `finished` and `failed`.
//
// The body comes from outside, so only a whole 2xx reply within the download length of the
// service settings counts: another status, a cut body, a reply over the cap or a failed write
// (disk full) fail the download, and no file is left at the target.

#include <cstdint>
#include <string>

#include "platform/foundation/NSMutableData.h"
#include "platform/net/NSURLConnection.h"
#include "platform/runtime/NSObject.h"

class NSError;
class NSString;
class NSURL;

class Downloader : public NSObject, public NSURLConnectionDelegate {
  BOPBOP_CLASS(Downloader, NSObject)

  Downloader() = default;
  // initWithDownloadURL:savingToFile:delegate:selector: — starts at once. An empty file keeps
  // the body in memory only.
  Downloader(Ref<NSString> url, std::string file, const id& delegate, Selector selector);
  ~Downloader() override;
  static Ref<Downloader> downloadURLToDelegateSelector(const Ref<NSString>& url, const std::string& file,
                                                       const id& delegate, Selector selector);

  bool finished() const noexcept { return finished_; }
  bool failed() const noexcept { return failed_; }
  int32_t expectedBytes() const noexcept { return expectedBytes_; }
  int32_t loadedBytes() const noexcept { return loadedBytes_; }
  float getProgress() const;
  // Why it failed; nil otherwise.
  const Ref<NSError>& error() const noexcept { return error_; }
  void cancel();  // nothing is reported after it

 protected:
  // The end: performs the selector without an argument. `body` is the whole reply, nil on failure.
  virtual void reportEnd(const Ref<NSData>& body);
  // Sends the selector, with the object when it takes one.
  void tellDelegate(const id& object);

  void connectionDidReceiveResponse(NSURLConnection* connection, NSHTTPURLResponse* response) override;
  void connectionDidReceiveData(NSURLConnection* connection, NSData* data) override;
  void connectionDidFinishLoading(NSURLConnection* connection) override;
  void connectionDidFailWithError(NSURLConnection* connection, NSError* error) override;

 private:
  void fail(Ref<NSError> error);

  Ref<NSString> url_;
  std::string file_;
  int32_t expectedBytes_ = 0;
  int32_t loadedBytes_ = 0;
  Ref<NSURL> nsurl_;
  bool failed_ = false;
  bool finished_ = false;
  Ref<NSMutableData> data_;
  Weak<NSObject> delegate_;
  Selector selector_;
  Ref<NSURLConnection> conn_;
  Ref<NSError> error_;
};
