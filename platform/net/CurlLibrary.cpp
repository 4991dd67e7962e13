#include "platform/net/CurlLibrary.h"

#include <array>

#include "platform/runtime/SharedLibrary.h"

namespace {

struct Curl {
  using Table = CurlLibrary;
  static constexpr const char* kName = "libcurl";
  // The soname of libcurl's ABI 4 (every release since 7.16); curl's headers do not spell it.
  static constexpr std::array kSonames = {"libcurl.so.4"};
  static constexpr const char* kLoss = "no network";

  static void prepare(CurlLibrary& curl) { curl.curl_global_init(CURL_GLOBAL_DEFAULT); }  // once, before any handle
};

using Loader = shared_library::OnFirstUse<Curl>;

}  // namespace

const CurlLibrary* CurlLibrary::shared() { return Loader::shared(); }

const CurlLibrary* CurlLibrary::ifLoaded() { return Loader::ifLoaded(); }
