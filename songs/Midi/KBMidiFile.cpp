/*
 * Turns a Standard MIDI File into a chart, answers tempo and time questions about it, and archives
 * it or writes its bytes back out. createWithStream hands the stream to rdmid, whose callbacks
 * fill the KBMidiFile passed as user pointer: the header sets the division, a track start adds a
 * track, and notes and markers go into the newest track. Event times are worked out during the
 * read, so the division and the tempo changes that apply must already be in place. tempoSteps_ is
 * derived from tempoChanges_, and both change together.
 */
#include "songs/Midi/KBMidiFile.h"

// Sections: tempo changes, tracks and bytes, archive form, reading a MIDI file (marker texts,
// reader callbacks, the factory).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSData.h"
#include "platform/runtime/SaturatingCast.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Utf8.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/Midi/chartArchiving.h"
#include "songs/Midi/rdmid.h"

// ---- tempo changes ----------------------------------------------------------------------------

void KBMidiFile::setTempoChanges(std::vector<Ref<KBMidiTempoMap>> tempoChanges) {
  tempoChanges_ = std::move(tempoChanges);
  tempoSteps_.clear();
  for (const Ref<KBMidiTempoMap>& change : tempoChanges_) indexTempoChange(*change);
}

void KBMidiFile::setTempoStartTime(double tempo, double ticks) {
  tempoChanges_.push_back(makeRef<KBMidiTempoMap>(ticks, tempo));
  indexTempoChange(*tempoChanges_.back());
}

// Steps starting at or after the new change are dropped, so starts at 0, 960 and then 480 leave 0
// and 480. The new step builds on the one before it: with 120 from tick 0 and a change at tick
// 480, tickSecondsAtStart is 480 / 120 × 60 = 240, which at a division of 480 is 0.5 seconds.
void KBMidiFile::indexTempoChange(const KBMidiTempoMap& change) {
  while (!tempoSteps_.empty() && !(tempoSteps_.back().startTime < change.startTime())) tempoSteps_.pop_back();
  // Before the first change the chart plays at 120 beats per minute from tick 0.
  double previousStart = tempoSteps_.empty() ? 0.0 : tempoSteps_.back().startTime;
  double previousTempo = tempoSteps_.empty() ? 120.0 : tempoSteps_.back().tempo;
  double previousTickSeconds = tempoSteps_.empty() ? 0.0 : tempoSteps_.back().tickSecondsAtStart;
  double tickSeconds = previousTickSeconds + (change.startTime() - previousStart) / previousTempo * 60.0;
  tempoSteps_.push_back({change.startTime(), change.tempo(), tickSeconds});
}

// upper_bound finds the first step that starts after the tick, so the one before it applies, a
// step starting exactly at the tick included. Null means the tick lies before the first step. The
// pointer goes into tempoSteps_ and holds only until the tempo changes are next altered.
const KBMidiFile::TempoStep* KBMidiFile::stepForTime(double ticks) const {
  auto after = std::upper_bound(tempoSteps_.begin(), tempoSteps_.end(), ticks,
                                [](double tick, const TempoStep& step) { return tick < step.startTime; });
  return after == tempoSteps_.begin() ? nullptr : &*std::prev(after);
}

double KBMidiFile::tempoForTime(double ticks) const {
  const TempoStep* step = stepForTime(ticks);
  return step ? step->tempo : 120.0;
}

// Needs a non-zero timeDivision_, which a new object does not have until the header or a decode
// sets it.
double KBMidiFile::secondsForTime(double ticks) const {
  const TempoStep* step = stepForTime(ticks);
  if (!step) return ticks / timeDivision_ / 120.0 * 60.0;
  return (step->tickSecondsAtStart + (ticks - step->startTime) / step->tempo * 60.0) / timeDivision_;
}

// ---- tracks and bytes -------------------------------------------------------------------------

void KBMidiFile::cleanUp() {
  std::erase_if(tracks_, [](const Ref<KBMidiTrack>& track) { return track->events().empty(); });
}

bool KBMidiFile::writeToFileAtomically(const std::string& path, bool atomically) const {
  std::string target = path;
  if (atomically) {
    // The temporary lies beside the target, so the rename stays within one file system and readers
    // see the old file or the whole new one.
    target = path + ".XXXXXX";
    int descriptor = mkstemp(target.data());
    if (descriptor < 0) return false;
    close(descriptor);
  }
  FILE* file = fopen(target.c_str(), "wb");
  bool written = file && fwrite(rawData_.data(), 1, rawData_.size(), file) == rawData_.size();
  // fclose writes out what is still buffered, so a full disk may show up only here.
  if (file && fclose(file) != 0) written = false;
  if (atomically && (!written || rename(target.c_str(), path.c_str()) != 0)) {
    unlink(target.c_str());
    return false;
  }
  return written;
}

// ---- archive form -----------------------------------------------------------------------------

void KBMidiFile::encodeWithCoder(NSCoder* coder) const {
  coder->encodeObjectForKey(archivedString(title_), "title");
  coder->encodeObjectForKey(archivedString(copyrightInfo_), "copyrightInfo");
  coder->encodeIntegerForKey(trackID_, "trackID");
  coder->encodeObjectForKey(archivedArray(tracks_), "tracks");
  coder->encodeDoubleForKey(timeDivision_, "timeDivision");
  coder->encodeDoubleForKey(tempo_, "exactTempo");
  // Readers that predate "exactTempo" take the whole beats.
  coder->encodeIntegerForKey(saturatingCast<NSInteger>(tempo_), "tempo");
  coder->encodeObjectForKey(makeRef<NSData>(rawData_), "rawData");
  coder->encodeObjectForKey(archivedArray(tempoChanges_), "tempoChanges");
}

bool KBMidiFile::initWithCoder(NSCoder* coder) {
  title_ = decodeStringForKey(coder, "title");
  copyrightInfo_ = decodeStringForKey(coder, "copyrightInfo");
  trackID_ = coder->decodeIntegerForKey("trackID");
  if (!decodeListForKey(coder, "tracks", tracks_)) return false;
  timeDivision_ = coder->decodeDoubleForKey("timeDivision");
  // The exact tempo wins when both are there; with neither key the tempo keeps its value, 120 in a
  // new object.
  if (coder->containsValueForKey("exactTempo")) {
    tempo_ = coder->decodeDoubleForKey("exactTempo");
  } else if (coder->containsValueForKey("tempo")) {
    tempo_ = double(coder->decodeIntegerForKey("tempo"));
  }
  Ref<NSData> rawData = coder->decodeObjectOfClassForKey<NSData>("rawData");
  rawData_ = rawData ? rawData->byteVector() : std::vector<uint8_t>();
  // Decoded into a local first, so a failure leaves tempoChanges_ and its index in step; the index
  // is not archived, and setTempoChanges rebuilds it.
  std::vector<Ref<KBMidiTempoMap>> tempoChanges;
  if (!decodeListForKey(coder, "tempoChanges", tempoChanges)) return false;
  setTempoChanges(std::move(tempoChanges));
  return true;
}

// ---- reading a MIDI file ----------------------------------------------------------------------

namespace {

// Text bytes up to their first zero byte, as the reader's terminated copy reads in C: UTF-8 when
// they are, else Latin-1 byte for byte, so that a marker is never lost to its encoding.
std::string textOf(const unsigned char* bytes, uint32_t length) {
  std::string_view raw(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
  if (utf8::isValid(raw)) return std::string(raw);
  std::string latin1;
  // Latin-1 byte values are the code points themselves: 0xE9 becomes U+00E9, two bytes in UTF-8.
  for (unsigned char byte : raw) utf8::append(latin1, char32_t(byte));
  return latin1;
}

// "TITLE:", "ARTIST:" and "ID:" markers describe the chart; "ID:" carries two numbers a and b
// separated by one space, and the id is a × 10000 + b.
void applyMarker(KBMidiFile& file, const std::string& text) {
  Ref<NSString> marker = makeRef<NSString>(text);
  auto rest = [&marker](NSUInteger prefixLength) {
    return marker->substringFromIndex(prefixLength)
        ->stringByTrimmingCharactersInSet(NSCharacterSet::whitespaceAndNewlineCharacterSet().get());
  };
  if (marker->hasPrefix("TITLE:")) {
    file.setTitle(rest(6)->utf8());
  } else if (marker->hasPrefix("ARTIST:")) {
    file.setCopyrightInfo(rest(7)->utf8());
  } else if (marker->hasPrefix("ID:")) {
    // The trim comes first, so outer spaces do not count as parts. "12 345" gives 120345, while
    // two spaces between the numbers give three parts and leave the id as it was.
    Ref<NSArray> parts = rest(3)->componentsSeparatedByString(" ");
    if (parts->count() != 2) return;
    int a = castRef<NSString>(parts->objectAtIndex(0))->intValue();
    int b = castRef<NSString>(parts->objectAtIndex(1))->intValue();
    // Widened before multiplying, since a × 10000 can exceed an int.
    file.setTrackID(NSInteger(a) * 10000 + b);
  }
}

KBMidiFile& chart(void* user) { return *static_cast<KBMidiFile*>(user); }

// An event is timed through every tempo segment before it, with the tempo changes read so far:
// those of earlier tracks and of its own track up to its tick.
Ref<KBMidiEvent> eventAt(KBMidiFile& file, RdmidTicks ticks, int32_t type) {
  Ref<KBMidiEvent> event = makeRef<KBMidiEvent>();
  double tick = double(ticks);
  event->setType(type);
  event->setTime(file.secondsForTime(tick));
  event->setTimeInQuarterNotes(tick / file.timeDivision());
  // The newest track takes the event, so a track start must have come first. The caller fills in
  // the remaining fields afterwards through the same object.
  file.tracks().back()->addEvent(event);
  return event;
}

int onHeader(void* user, int /*format*/, int /*trackCount*/, int division) {
  // Times need ticks per quarter note: a zero division would divide by zero, and a division with
  // its high bit set counts SMPTE frames, which a chart does not use.
  if (division == 0 || (division & 0x8000) != 0) {
    NSLog("%s time division 0x%04X is not ticks per quarter note", "-[KBMidiFile initWithContentsOfFile:]",
          unsigned(division));
    return 1;
  }
  chart(user).setTimeDivision(double(division));
  return 0;
}

int onTrackStart(void* user, int index) {
  chart(user).addTrack(makeRef<KBMidiTrack>(index));
  return 0;
}

int addNote(void* user, RdmidTicks ticks, int channel, int note, int velocity, int32_t type) {
  Ref<KBMidiEvent> event = eventAt(chart(user), ticks, type);
  event->setNote(note);
  event->setChannel(channel);
  event->setVelocity(velocity);
  return 0;
}

int onNoteOff(void* user, RdmidTicks ticks, int channel, int note, int velocity) {
  return addNote(user, ticks, channel, note, velocity, KBMidiEvent::kNoteOff);
}

int onNoteOn(void* user, RdmidTicks ticks, int channel, int note, int velocity) {
  return addNote(user, ticks, channel, note, velocity, velocity == 0 ? KBMidiEvent::kNoteOff : KBMidiEvent::kNoteOn);
}

int onTempo(void* user, RdmidTicks ticks, uint32_t microsecondsPerQuarter) {
  // 500000 microseconds give 60000000 / 500000 = 120 beats per minute. Zero would give an infinite
  // tempo, so it is skipped and the tempo before it carries on.
  if (microsecondsPerQuarter != 0) {
    chart(user).setTempoStartTime(60000000.0 / double(microsecondsPerQuarter), double(ticks));
  }
  return 0;
}

int onText(void* user, RdmidTicks ticks, int type, uint32_t length, const unsigned char* bytes) {
  std::string text = textOf(bytes, length);
  KBMidiFile& file = chart(user);
  if (type == 2) {
    file.setCopyrightInfo(std::move(text));
  } else if (type == 6) {
    // Applied before the text is moved into the event; markers without a known prefix become
    // events too.
    applyMarker(file, text);
    eventAt(file, ticks, KBMidiEvent::kMarker)->setText(std::move(text));
  }
  return 0;
}

int readInto(KBMidiFile& file, FILE* stream) {
  return rdmid(&file, stream, 0, onHeader, onTrackStart, nullptr, onNoteOff, onNoteOn, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, onText, nullptr, onTempo, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr);
}

// The reader has already moved through the stream, so this starts again from the beginning. fread
// gives 0 both at the end and on an error, and ferror tells them apart.
bool readAllBytes(FILE* stream, std::vector<uint8_t>& bytes) {
  if (fseek(stream, 0, SEEK_SET) != 0) return false;
  unsigned char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, stream)) > 0) bytes.insert(bytes.end(), block, block + got);
  return !ferror(stream);
}

}  // namespace

Ref<KBMidiFile> KBMidiFile::createWithContentsOfFile(const std::string& path) {
  return createWithStream(fopen(path.c_str(), "rb"));
}

Ref<KBMidiFile> KBMidiFile::createWithBytes(const uint8_t* bytes, size_t length) {
  // fmemopen may refuse a length of zero, so empty input reads an empty stream and fails in the
  // reader like a file that is too short.
  if (length == 0) return createWithStream(fopen("/dev/null", "rb"));
  return createWithStream(fmemopen(const_cast<uint8_t*>(bytes), length, "rb"));
}

Ref<KBMidiFile> KBMidiFile::createWithStream(FILE* stream) {
  if (!stream) return nullptr;
  Ref<KBMidiFile> file = makeRef<KBMidiFile>();
  int result = readInto(*file, stream);
  std::vector<uint8_t> bytes;
  if (result == kRdmidOk && !readAllBytes(stream, bytes)) result = kRdmidReadError;
  fclose(stream);
  if (result != kRdmidOk) {
    NSLog("%s read failed %d", "-[KBMidiFile initWithContentsOfFile:]", result);
    return nullptr;
  }
  // Done only now, since events go to the last track while reading. Tracks holding just tempo
  // changes disappear, but their changes stay in tempoChanges_.
  file->cleanUp();
  file->setRawData(std::move(bytes));
  return file;
}

BOPBOP_REGISTER(KBMidiFile) {}
