#pragma once
// Readable text of a property list (XML or binary) and of a keyed archive: charts, progress
// archives, recordings. An archive is shown as its object graph from "$top", each coded object as
// its class name with its keys, references followed; an object met again is named, not repeated.
//
//   KBMidiFile #5 {
//     title = "Paper Lanterns"
//     tracks = NSArray #7 [
//       KBMidiTrack #8 { ... }

#include <cstddef>
#include <cstdint>
#include <string>

class PropertyListDump {
 public:
  // The text, or empty with `error` set when the bytes are no property list.
  static std::string dump(const uint8_t* bytes, size_t length, std::string* error);
};
