// A song package from memory: the input is its info.plist, a line "--charts--", and its chart
// archive. The track is read, then set up for every level a game could ask for.

#include <cstdint>
#include <string_view>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "songs/BBHTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NSAutoreleasePool pool;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n--charts--\n";
  size_t split = input.find(kSeparator);
  std::string_view info = input.substr(0, split);
  std::string_view charts = split == std::string_view::npos ? std::string_view() : input.substr(split + kSeparator.size());
  Ref<BBHTrack> track = BBHTrack::createWithPackageData(
      "fuzzed", NSData::dataWithBytes(info.data(), info.size()),
      charts.empty() ? nullptr : NSData::dataWithBytes(charts.data(), charts.size()));
  if (track) {
    for (int level : {0, 1, 2, 3}) track->selectDifficultyLevel(NSNumber::numberWithInt(level));
    track->eraseTaps();
  }
  dropFuzzLog();
  return 0;
}
