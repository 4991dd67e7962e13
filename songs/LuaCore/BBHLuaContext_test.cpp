/*
 * Tests the script host through its public calls, with a new context for each test. The cases
 * cover printed output, globals and key paths, repeated runs, logged failures, and pauses asked
 * for at times when the script cannot yield. Many end by checking that the Lua stack is empty,
 * since a value left behind by each call would pile up over a long run of events. LuaTestView
 * stands in for a game object: it counts its steps and can run a callback inside one.
 */
#include "songs/LuaCore/BBHLuaContext.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

class BBHLuaContextTest : public ::testing::Test {
 protected:
  // What the code printed to standard output.
  std::string printed(const std::string& code) {
    // Only output written while the buffer runs is captured, so an expected text is exactly what
    // that code printed.
    testing::internal::CaptureStdout();
    context->runBuffer(code);
    return testing::internal::GetCapturedStdout();
  }

  Ref<BBHLuaContext> context = BBHLuaContext::context(LuaTrust::Bundle);
};

TEST_F(BBHLuaContextTest, PrintAndErrorWriteTabSeparatedTextWithoutANewline) {
  EXPECT_EQ(printed("print(1, 'a', nil)"), "1\ta\tnil");
  // The assignment after error() must still run, because here error only prints and does not
  // raise.
  EXPECT_EQ(printed("error('x'); after = 'went on'"), "x");
  EXPECT_EQ(context->valueForKey("after")->description(), "went on");
  EXPECT_EQ(printed("print()"), "");
}

TEST_F(BBHLuaContextTest, SelfIsTheContext) { EXPECT_EQ(context->valueForKey("self").get(), context.get()); }

TEST_F(BBHLuaContextTest, GlobalsRoundTripByKey) {
  // A string, a number and a boolean in one array show that each type keeps its kind on the way
  // through Lua.
  auto array = NSArray::arrayWithObjects({"a", 2, true});
  auto dictionary = NSDictionary::dictionaryWithEntries({{"k", "v"}, {"list", NSArray::arrayWithObjects({1})}});
  auto view = makeRef<LuaTestView>();
  context->setValueForKey(array, "list");
  context->setValueForKey(dictionary, "settings");
  context->setValueForKey(view, "view");
  EXPECT_TRUE(context->valueForKey("list")->isEqual(array.get()));
  EXPECT_TRUE(context->valueForKey("settings")->isEqual(dictionary.get()));
  EXPECT_EQ(context->valueForKey("view").get(), view.get());
  // Only the view, which is no property list, leaves a marker. The array crossed as a Lua table
  // and has none.
  EXPECT_EQ(context->metadata()->objectForKey(std::string_view("view"))->description(), LCIsNonPlistObject);
  EXPECT_EQ(context->metadata()->objectForKey(std::string_view("list")), nullptr);

  // Storing text under a key that held an object must remove its marker, or the next read would
  // look for a bridged object.
  context->setValueForKey("now text"_ns, "view");
  EXPECT_EQ(context->metadata()->count(), 0u);
  EXPECT_EQ(context->valueForKey("view")->description(), "now text");
  // NSNull crosses as a property list and reads back as null, just like a global that was never
  // set.
  context->setValueForKey(NSNull::null(), "view");
  EXPECT_EQ(context->valueForKey("view"), nullptr);
  EXPECT_EQ(lua_gettop(context->state()), 0);
}

TEST_F(BBHLuaContextTest, KeyPathsWalkFromTheContext) {
  auto view = makeRef<LuaTestView>();
  view->setTitle("old"_ns);
  context->setValueForKey(view, "view");
  EXPECT_EQ(context->valueForKeyPath("view.title")->description(), "old");
  // The first component gives the context itself, and the second is then looked up as a global.
  EXPECT_EQ(context->valueForKeyPath("self.view").get(), view.get());
  context->setValueForKeyPath("new"_ns, "view.title");
  EXPECT_EQ(view->title()->utf8(), "new");
  // The owner is the context again, so this ends as a plain setValueForKey for "numbers".
  context->setValueForKeyPath(NSArray::arrayWithObjects({1}), "self.numbers");
  EXPECT_TRUE(context->valueForKey("numbers")->isEqual(NSArray::arrayWithObjects({1}).get()));
}

TEST_F(BBHLuaContextTest, EachRunExecutesTheWholeScriptThenTheEntry) {
  // Both counters are globals that build on their old value. Three runs bring runs to 3, and only
  // the two runs that name the entry bring entered to 2.
  context->setCode("runs = (runs or 0) + 1\nfunction setupGame() entered = (entered or 0) + 1 end");
  context->runWithEntryFunction("");
  context->runWithEntryFunction("setupGame");
  context->runWithEntryFunction("setupGame");
  EXPECT_EQ(context->valueForKey("runs")->description(), "3");
  EXPECT_EQ(context->valueForKey("entered")->description(), "2");
}

TEST_F(BBHLuaContextTest, MissingEntriesAreLoggedWithTheChunkName) {
  NSLogCapture log;
  context->setCode("x = 1");
  context->runWithEntryFunction("setupKidsMode");
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "error: [string \"theme.cfg\"]:3: attempt to call global 'setupKidsMode' (a nil value)"});
  EXPECT_EQ(lua_gettop(context->state()), 0);
}

TEST_F(BBHLuaContextTest, MissingEventFunctionsAreLoggedAndLeaveTheStackAlone) {
  context->setCode("function other() end");
  context->runWithEntryFunction("");
  NSLogCapture log;
  // The count of 100 shows that neither the stack nor the log depends on how often the missing
  // function is called.
  for (int i = 0; i < 100; ++i) {
    context->callFunctionWithArg("onBeat", "x"_ns);
    EXPECT_EQ(lua_gettop(context->state()), 0);
  }
  EXPECT_EQ(log.lines().size(), 100u);
  // The host calls the value straight from the stack, so Lua's own message has no variable name to
  // give. The name comes from the host's text.
  EXPECT_EQ(log.lines().back(), "Error running function 'onBeat': attempt to call a nil value");
}

TEST_F(BBHLuaContextTest, PausingInsideAProtectedRunIsAnError) {
  auto view = makeRef<LuaTestView>();
  // The pause is asked for while the bridged step is still running inside the script.
  view->onStep = [&] { context->pause(); };
  context->setValueForKey(view, "view");
  NSLogCapture log;
  context->setCode("view:step(); after = true");
  context->runWithEntryFunction("");
  EXPECT_FALSE(context->isPaused());
  // The script runs in a protected call, which Lua cannot yield across here. The pause therefore
  // becomes an error, and the assignment after the step never happens.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error: attempt to yield across metamethod/C-call boundary"});
  context->resume();  // nothing is suspended: nothing happens
  EXPECT_EQ(context->valueForKey("after"), nullptr);
  EXPECT_EQ(lua_gettop(context->state()), 0);
}

TEST_F(BBHLuaContextTest, APauseOutsideABridgedCallIsDroppedByTheNextCall) {
  auto view = makeRef<LuaTestView>();
  context->setValueForKey(view, "view");
  // step(nil) calls the method without a receiver and view:missing() names no method. Only the
  // last view:step() reaches the view, hence the single step counted below.
  context->setCode("function onBeat() local step = view.step; step(nil); view:missing(); view:step(); beats = 1 end");
  context->runWithEntryFunction("");
  NSLogCapture log;
  // A request made while no call runs must not linger and interrupt the first bridged call of
  // onBeat.
  context->pause();  // no call is running
  context->callFunctionWithArg("onBeat", nullptr);
  EXPECT_EQ(context->valueForKey("beats")->description(), "1");
  EXPECT_EQ(view->steps, 1);
  ASSERT_EQ(log.lines().size(), 1u);  // the missing method's warning, and no yield error
  EXPECT_TRUE(log.lines()[0].starts_with("Warning: Receiver method signature is nil")) << log.lines()[0];
}

}  // namespace
