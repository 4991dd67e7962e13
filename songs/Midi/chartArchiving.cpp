/*
 * Carries text in and out of archives; null stands for empty text in both directions, so the round
 * trip is lossless.
 */
#include "songs/Midi/chartArchiving.h"

Ref<NSString> archivedString(const std::string& text) {
  return text.empty() ? nullptr : makeRef<NSString>(text);
}

std::string decodeStringForKey(NSCoder* coder, std::string_view key) {
  Ref<NSString> string = coder->decodeObjectOfClassForKey<NSString>(key);
  return string ? string->utf8() : std::string();
}
