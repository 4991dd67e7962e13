#pragma once
// The earlier downloader: a `Downloader` that hands the whole body to its selector as the
// argument (nil on failure). Without a file the body is kept in memory only.

#include "net/Networking/Downloader.h"

class BBHDownloader : public Downloader {
  BOPBOP_CLASS(BBHDownloader, Downloader)

  using Downloader::Downloader;
  static Ref<BBHDownloader> downloadURLToDelegateSelector(const Ref<NSString>& url, const std::string& file,
                                                          const id& delegate, Selector selector);

 protected:
  void reportEnd(const Ref<NSData>& body) override { tellDelegate(body); }
};
