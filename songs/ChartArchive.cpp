/*
 * Converts between a dictionary of level numbers to charts and its keyed archive, and can pull a
 * single chart out without decoding the others. Writing and whole reading apply the same shape
 * check, with number keys and KBMidiFile values. The single-chart readers first list the archive's
 * root entries, map each level to its entry's index, then decode the one chosen value. They differ
 * in what happens when the level is absent: one falls back to another chart and reports errors,
 * the other returns nil.
 */
#include "songs/ChartArchive.h"

#include <vector>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "songs/Midi/KBMidiFile.h"

namespace chart_archive {

namespace {

// An empty dictionary passes, so it can be archived and read back; chartForLevelFromData() refuses
// it separately.
bool isLevelsToCharts(const NSDictionary& charts) {
  for (const auto& [level, chart] : charts) {
    if (!castRef<NSNumber>(level) || !castRef<KBMidiFile>(chart)) return false;
  }
  return true;
}

// The classes the unarchiver may create, covering the dictionary, its keys and what a chart is
// built from. A further class stored inside a chart has to be added here, or archives containing
// it will be refused.
const std::vector<Class*>& chartClasses() {
  static const std::vector<Class*> kChartClasses = {
      NSDictionary::staticClass(), NSArray::staticClass(),    NSNumber::staticClass(),
      NSString::staticClass(),     NSData::staticClass(),     KBMidiFile::staticClass(),
      KBMidiTrack::staticClass(),  KBMidiEvent::staticClass(), KBMidiTempoMap::staticClass()};
  return kChartClasses;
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
  if (!data) return reportError(error, notLevelsToCharts()), nullptr;
  Ref<NSDictionary> charts =
      castRef<NSDictionary>(NSKeyedUnarchiver::unarchivedObjectOfClassesFromData(chartClasses(), data, error));
  if (!charts || !isLevelsToCharts(*charts)) {
    // An error already stored by the unarchiver says more than the general one, so it is kept. The
    // general one covers data that decodes well but has the wrong shape.
    if (!error || !*error) reportError(error, notLevelsToCharts());
    return nullptr;
  }
  return NSMutableDictionary::dictionaryWithDictionary(charts);
}

namespace {

// The archive's levels, each with the number of its root entry, as the whole decode would keep
// them (same keys, same winner); nil when the data is no chart archive. The unarchiver is left
// ready to decode the entries.
Ref<NSDictionary> entryNumbersByLevel(const Ref<NSKeyedUnarchiver>& unarchiver,
                                      std::vector<NSKeyedUnarchiver::RootEntry>& entries) {
  unarchiver->setAllowedClasses(chartClasses());
  auto read = unarchiver->rootDictionaryEntries();
  if (!read) return nullptr;
  entries = std::move(*read);
  std::vector<NSDictionary::Entry> numbered;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // The value's class is checked without decoding the chart. One unsuitable entry rejects the
    // whole archive, as it does in chartsFromData().
    if (!castRef<NSNumber>(entry.key) || !entry.valueClass ||
        !entry.valueClass->isSubclassOfClass(KBMidiFile::staticClass())) {
      return nullptr;
    }
    // The index stands in for the chart, so levels 3, 5 and 9 map to 0, 1 and 2. If a level occurs
    // twice, the dictionary built from these pairs picks the winner and its index leads to the
    // right entry.
    numbered.emplace_back(entry.key, NSNumber::numberWithUnsignedLong(i));
  }
  return makeRef<NSDictionary>(numbered);
}

}  // namespace

Ref<KBMidiFile> chartForLevelFromData(const Ref<NSData>& data, const Ref<NSNumber>& level, Ref<NSError>* error) {
  auto refuse = [error](const Ref<NSError>& problem) -> Ref<KBMidiFile> {
    reportError(error, problem ? problem : notLevelsToCharts());
    return nullptr;
  };
  Ref<NSKeyedUnarchiver> unarchiver = data ? NSKeyedUnarchiver::unarchiverForReadingWithData(data, error) : nullptr;
  // With data present, the failed creation was already handed the caller's error pointer, so only
  // missing data needs an error here.
  if (!unarchiver) return data ? nullptr : refuse(nullptr);
  std::vector<NSKeyedUnarchiver::RootEntry> entries;
  auto byLevel = entryNumbersByLevel(unarchiver, entries);
  if (!byLevel) return refuse(unarchiver->error());
  // The fallback below takes the last entry, which an empty dictionary does not have.
  if (byLevel->count() == 0) return refuse(nullptr);
  auto chosen = castRef<NSNumber>(level ? byLevel->objectForKey(id(level)) : nullptr);
  // A nil level or one the archive lacks gets the last chart in the dictionary's own order, which
  // need not be the highest level.
  if (!chosen) chosen = castRef<NSNumber>(byLevel->entries().back().second);
  auto chart = castRef<KBMidiFile>(unarchiver->decodeRootValue(entries[chosen->unsignedLongValue()]));
  unarchiver->finishDecoding();
  // An entry can have the right class and still fail to decode; the unarchiver's error is passed
  // on if it has one.
  if (!chart) return refuse(unarchiver->error());
  return chart;
}

// Gives a chart only for exactly the level asked for. Missing data or level, an unreadable
// archive, a wrong shape and an absent level all end in nil without an error, so callers cannot
// tell them apart.
Ref<KBMidiFile> ownChartForLevelFromData(const Ref<NSData>& data, const Ref<NSNumber>& level) {
  Ref<NSKeyedUnarchiver> unarchiver = data && level ? NSKeyedUnarchiver::unarchiverForReadingWithData(data) : nullptr;
  if (!unarchiver) return nullptr;
  std::vector<NSKeyedUnarchiver::RootEntry> entries;
  auto byLevel = entryNumbersByLevel(unarchiver, entries);
  // An empty archive needs no check of its own, since the lookup finds nothing and the function
  // returns below.
  auto chosen = byLevel ? castRef<NSNumber>(byLevel->objectForKey(id(level))) : nullptr;
  if (!chosen) return nullptr;
  auto chart = castRef<KBMidiFile>(unarchiver->decodeRootValue(entries[chosen->unsignedLongValue()]));
  unarchiver->finishDecoding();
  return chart;
}

}  // namespace chart_archive
