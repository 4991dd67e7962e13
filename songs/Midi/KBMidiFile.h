#pragma once
// One note chart: the tracks of timed note and marker events converted from a Standard MIDI
// File, the file's tempo changes, and the file's own bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/NSCoding.h"
#include "platform/runtime/NSObject.h"
#include "songs/Midi/KBMidiTempoMap.h"
#include "songs/Midi/KBMidiTrack.h"

class KBMidiFile : public NSObject, public NSCoding {
  BOPBOP_CLASS(KBMidiFile, NSObject)

  KBMidiFile() = default;

  // Reads and converts a MIDI file; nil when it cannot be opened or read.
  static Ref<KBMidiFile> createWithContentsOfFile(const std::string& path);
  // The same from bytes in memory.
  static Ref<KBMidiFile> createWithBytes(const uint8_t* bytes, size_t length);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Holds the artist.
  const std::string& copyrightInfo() const { return copyrightInfo_; }
  void setCopyrightInfo(std::string copyrightInfo) { copyrightInfo_ = std::move(copyrightInfo); }
  NSInteger trackID() const { return trackID_; }
  void setTrackID(NSInteger trackID) { trackID_ = trackID; }
  double timeDivision() const { return timeDivision_; }  // ticks per quarter note
  void setTimeDivision(double timeDivision) { timeDivision_ = timeDivision; }
  double tempo() const { return tempo_; }  // beats per minute
  void setTempo(double tempo) { tempo_ = tempo; }

  const std::vector<Ref<KBMidiTrack>>& tracks() const { return tracks_; }
  void setTracks(std::vector<Ref<KBMidiTrack>> tracks) { tracks_ = std::move(tracks); }
  void addTrack(Ref<KBMidiTrack> track) { tracks_.push_back(std::move(track)); }
  // Removes every track without events.
  void cleanUp();

  const std::vector<Ref<KBMidiTempoMap>>& tempoChanges() const { return tempoChanges_; }
  void setTempoChanges(std::vector<Ref<KBMidiTempoMap>> tempoChanges);
  // Appends a tempo change.
  void setTempoStartTime(double tempo, double ticks);
  // The tempo of the last tempo change that starts at or before the tick; 120 when none does.
  double tempoForTime(double ticks) const;
  // Seconds from the start to the tick: each tempo segment before it counts at its own tempo.
  double secondsForTime(double ticks) const;

  const std::vector<uint8_t>& rawData() const { return rawData_; }
  void setRawData(std::vector<uint8_t> rawData) { rawData_ = std::move(rawData); }
  const std::vector<uint8_t>& midiData() const { return rawData_; }
  bool writeToFileAtomically(const std::string& path, bool atomically) const;

  void encodeWithCoder(NSCoder* coder) const override;
  bool initWithCoder(NSCoder* coder) override;

 private:
  // Reads the stream and closes it.
  static Ref<KBMidiFile> createWithStream(FILE* stream);
  void indexTempoChange(const KBMidiTempoMap& change);

  std::string title_;
  std::string copyrightInfo_;
  NSInteger trackID_ = 0;
  std::vector<Ref<KBMidiTrack>> tracks_;
  double timeDivision_ = 0;
  double tempo_ = 120;
  std::vector<Ref<KBMidiTempoMap>> tempoChanges_;
  // The tempo changes that some tick can still select. A change is hidden for good by a later one
  // that starts no later, so start times rise along this list and tempoForTime is a binary
  // search instead of a walk back over every change. Each step also holds the time at its start
  // in tick-seconds per quarter note (seconds times the division), so that a time is one step's
  // sum whatever the division.
  struct TempoStep {
    double startTime;
    double tempo;
    double tickSecondsAtStart;
  };
  const TempoStep* stepForTime(double ticks) const;
  std::vector<TempoStep> tempoSteps_;
  std::vector<uint8_t> rawData_;
};
