// A downloaded script per input: a restricted host with small limits (so that a loop or a huge
// allocation ends quickly) and one bridged object of the program to play with.

#include <cstdint>
#include <string_view>

#include "fuzz/FuzzQuiet.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSDictionary.h"
#include "songs/LuaCore/BBHLuaContext.h"
#include "songs/LuaCore/LuaBridgeState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NSAutoreleasePool pool;
  Ref<BBHLuaContext> context = BBHLuaContext::context(LuaTrust::Downloaded);
  if (lua_State* L = context->state()) LuaBridgeState::of(L).setLimits(L, {size_t(4) << 20, 50'000});
  context->setValueForKey(NSDictionary::dictionaryWithEntries({{"list", NSArray::arrayWithObjects({1, "two"})}}), "settings");
  context->setCode(std::string(reinterpret_cast<const char*>(data), size));
  context->runWithEntryFunction("");
  context->callFunctionWithArg("onBeat", NSArray::arrayWithObjects({3}));
  dropFuzzLog();
  return 0;
}
