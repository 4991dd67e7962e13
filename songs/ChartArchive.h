#pragma once
// The chart archive of a song package, "taptrack.bbh2_track": a keyed archive whose root is a
// dictionary from level (NSNumber) to chart (KBMidiFile). Reading it admits only the classes a
// chart archive is made of, so a package cannot make the game build any other object.

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"

class KBMidiFile;
class NSError;
class NSNumber;

namespace chart_archive {

inline constexpr const char* kFileName = "taptrack.bbh2_track";

// Binary keyed archive; nil, with the error, when the dictionary is not levels to charts.
Ref<NSData> archivedCharts(const Ref<NSDictionary>& charts, Ref<NSError>* error = nullptr);
// Nil, with the error, when the data is no chart archive.
Ref<NSMutableDictionary> chartsFromData(const Ref<NSData>& data, Ref<NSError>* error = nullptr);
// The level's chart, else the archive's last one, as chartsFromData would give them, with no
// other chart decoded; nil, with the error, when the data is no chart archive or holds no chart.
Ref<KBMidiFile> chartForLevelFromData(const Ref<NSData>& data, const Ref<NSNumber>& level,
                                      Ref<NSError>* error = nullptr);
// The chart of exactly that level, only it decoded; nil when the data is no chart archive or holds
// no readable chart of that level.
Ref<KBMidiFile> ownChartForLevelFromData(const Ref<NSData>& data, const Ref<NSNumber>& level);

}  // namespace chart_archive
