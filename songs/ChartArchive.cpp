#include "songs/ChartArchive.h"

#include <vector>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "songs/Midi/KBMidiFile.h"

namespace chart_archive {

namespace {

bool isLevelsToCharts(const NSDictionary& charts) {
  for (const auto& [level, chart] : charts) {
    if (!castRef<NSNumber>(level) || !castRef<KBMidiFile>(chart)) return false;
  }
  return true;
}

Ref<NSError> notLevelsToCharts() {
  return errorWithDescription(NSCocoaErrorDomain, NSCoderReadCorruptError,
                              "a chart archive maps level numbers to charts");
}

}  // namespace

Ref<NSData> archivedCharts(const Ref<NSDictionary>& charts, Ref<NSError>* error) {
  if (!charts || !isLevelsToCharts(*charts)) return reportError(error, notLevelsToCharts()), nullptr;
  return NSKeyedArchiver::archivedDataWithRootObject(charts, error);
}

Ref<NSMutableDictionary> chartsFromData(const Ref<NSData>& data, Ref<NSError>* error) {
  static const std::vector<Class*> kChartClasses = {
      NSDictionary::staticClass(), NSArray::staticClass(),    NSNumber::staticClass(),
      NSString::staticClass(),     NSData::staticClass(),     KBMidiFile::staticClass(),
      KBMidiTrack::staticClass(),  KBMidiEvent::staticClass(), KBMidiTempoMap::staticClass()};
  if (!data) return reportError(error, notLevelsToCharts()), nullptr;
  Ref<NSDictionary> charts =
      castRef<NSDictionary>(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(kChartClasses, data, error));
  if (!charts || !isLevelsToCharts(*charts)) {
    if (!error || !*error) reportError(error, notLevelsToCharts());
    return nullptr;
  }
  return NSMutableDictionary::dictionaryWithDictionary(charts);
}

}  // namespace chart_archive
