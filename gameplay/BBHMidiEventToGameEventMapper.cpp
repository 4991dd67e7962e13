/*
 * Pairs a note number with a function name and offers the pair to scripts and other callers by
 * property name. The pair is fixed at making: both properties are registered without a setter.
 */
#include "gameplay/BBHMidiEventToGameEventMapper.h"

#include "platform/runtime/ClassBuilder.h"

// The name is copied, so later changes to a mutable string don't reach the pair.
BBHMidiEventToGameEventMapper::BBHMidiEventToGameEventMapper(int32_t note, const Ref<NSString>& functionName)
    : note_(note), functionName_(functionName ? castRef<NSString>(functionName->copy()) : nullptr) {}

Ref<BBHMidiEventToGameEventMapper> BBHMidiEventToGameEventMapper::mapperFromNoteToFunction(
    int32_t note, const Ref<NSString>& functionName) {
  return makeRef<BBHMidiEventToGameEventMapper>(note, functionName);
}

BOPBOP_REGISTER(BBHMidiEventToGameEventMapper) {
  using M = BBHMidiEventToGameEventMapper;
  cls.property<&M::note>("note");
  cls.property<&M::functionName>("functionName", {.storage = PropertyStorage::Copy});
  cls.classMethod<&M::mapperFromNoteToFunction>("mapperFromNote:toFunction:");
}
