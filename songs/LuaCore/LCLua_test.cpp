/*
 * Drives the script host through its public calls against a real Lua state. Scripts go in as text
 * or files, results come back through the typed getters, and failures are read from the captured
 * log and standard error. Most tests share a fixture with a host trusted as bundle code; the
 * bundle-script test does without it, because the call it checks is static and takes no host.
 * Several tests end by checking that the Lua stack is empty, since a value left behind by a
 * failure shows up nowhere else.
 */
#include "songs/LuaCore/LCLua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TemporaryHome.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

// GoogleTest builds a new fixture object for each test, so globals set by one script cannot reach
// another test.
class LCLuaTest : public ::testing::Test {
 protected:
  Ref<LCLua> lua = LCLua::readyLua(LuaTrust::Bundle);
};

// Turns a null string into the text "nil", so a missing global fails a comparison with a readable
// message instead of a crash. A script string "nil" would look the same.
std::string text(const Ref<NSString>& string) { return string ? string->utf8() : "nil"; }

// The greeting has 13 characters but 17 bytes in UTF-8. A length counted in characters would cut
// the last four bytes of the source, " = 1", and the chunk would no longer compile.
TEST_F(LCLuaTest, NonAsciiScriptsRunInFull) {
  lua->runBuffer("greeting = 'héllo ♪ wörld'; after = 1");
  EXPECT_EQ(text(lua->stringNamed("greeting")), "héllo ♪ wörld");
  // The global is a number here; the string getter accepts it and answers its text.
  EXPECT_EQ(text(lua->stringNamed("after")), "1");
}

TEST_F(LCLuaTest, RunErrorsAreReportedAndTheHostStaysUsable) {
  NSLogCapture log;
  testing::internal::CaptureStderr();
  // This chunk fails while compiling and the next one while running; both must come out in the
  // same "Error: ..." form.
  lua->runBuffer("x = = 1");
  lua->runBuffer("error('plain')");
  std::string written = testing::internal::GetCapturedStderr();
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "Error: [string \"?\"]:1: unexpected symbol near '='\n");
  EXPECT_EQ(log.lines()[1], "Error: [string \"?\"]:1: plain\n");
  // Standard error receives the same lines as the log, in the same order.
  EXPECT_EQ(written, log.lines()[0] + log.lines()[1]);
  // An error message left unpopped by either failure would make this nonzero.
  EXPECT_EQ(lua_gettop(lua->state()), 0);
  lua->runBuffer("ok = 'yes'");
  EXPECT_EQ(text(lua->stringNamed("ok")), "yes");
}

TEST_F(LCLuaTest, TypedGettersCheckTheGlobalsType) {
  lua->runBuffer("up = 2.9; down = -2.9; one = 1; flag = true; word = 'w'");
  int integer = 7;
  // Conversion to int cuts toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
  // give -3.
  EXPECT_TRUE(lua->intNamed(&integer, "up"));
  EXPECT_EQ(integer, 2);
  EXPECT_TRUE(lua->intNamed(&integer, "down"));
  EXPECT_EQ(integer, -2);

  NSLogCapture log;
  bool boolean = true;
  testing::internal::CaptureStderr();
  // Lua counts 1 as true in a condition, but the getter checks the type and does not convert.
  EXPECT_FALSE(lua->boolNamed(&boolean, "one"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one should be a boolean\n");
  EXPECT_TRUE(boolean);
  EXPECT_TRUE(lua->boolNamed(&boolean, "flag"));
  // An undefined global is nil, which is reported as a wrong type and not read as false.
  EXPECT_FALSE(lua->boolNamed(&boolean, "missing"));

  float single = 5;
  EXPECT_FALSE(lua->floatNamed(&single, "word"));
  EXPECT_EQ(single, 5);
  double wide = 0;
  EXPECT_TRUE(lua->doubleNamed(&wide, "up"));
  // The value comes back at float precision, so a comparison with the double 2.9 would fail.
  EXPECT_EQ(wide, double(2.9f));
  EXPECT_FALSE(lua->intNamed(&integer, "flag"));
  EXPECT_EQ(integer, -2);
  EXPECT_EQ(lua->numberNamed("word"), nullptr);
  EXPECT_EQ(text(lua->stringNamed("flag")), "nil");
  // Six refused reads give six lines in call order, and the successful reads between them add
  // none. The integer getter says "number" like the number getter, while the float getter names
  // its own kind.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"one should be a boolean\n", "missing should be a boolean\n",
                                                   "word should be a float\n", "flag should be a number\n",
                                                   "word should be a number\n", "flag should be a string\n"}));
  EXPECT_EQ(lua_gettop(lua->state()), 0);
}

// A table with keys 1 and 2 converts to an array. A function has no property list form, so it
// gives null just as nil does.
TEST_F(LCLuaTest, ObjectsNamedArePropertyListsOrNil) {
  lua->runBuffer("list = {1, 'a'}; fn = print; none = nil");
  EXPECT_TRUE(lua->objectNamed("list")->isEqual(NSArray::arrayWithObjects({1, "a"}).get()));
  EXPECT_EQ(lua->objectNamed("fn"), nullptr);
  EXPECT_EQ(lua->objectNamed("none"), nullptr);
}

// Checks four ways of publishing a value through one concatenated string. A bridged string stays
// userdata, while a number pushed as text becomes a Lua string.
TEST_F(LCLuaTest, SettersPublishGlobals) {
  auto view = makeRef<LuaTestView>();
  view->setTitle("t"_ns);
  lua->pushGlobalObjectWithName("bridged"_ns, "asObject");
  lua->pushPlistObjectWithName(NSArray::arrayWithObjects({"a"}), "asList");
  lua->pushAsLuaStringWithName(NSNumber::numberWithInt(42), "asText");
  // The view has no property list form, so it crosses bridged inside the table and the script can
  // still read its title.
  lua->pushDictionaryAsTableWithName(NSDictionary::dictionaryWithEntries({{"view", view}, {"n", 1}}), "settings");
  // A pushed list is indexed from 0, and with one element its n is 0, not 1. The parts are
  // therefore "userdata", "a", "0", "string", "42", "t" and "1".
  lua->runBuffer("kinds = type(asObject) .. asList[0] .. asList.n .. type(asText) .. asText .. settings.view.title .. settings.n");
  EXPECT_EQ(text(lua->stringNamed("kinds")), "userdataa0string42t1");
}

// Unlike the setters, this call leaves its table on the stack for the caller, so the test pops it.
// The table must be plain: no object identity and no metatable.
TEST_F(LCLuaTest, ShallowDictionariesCarryNoCollection) {
  lua->pushShallowDictionary(NSDictionary::dictionaryWithEntries({{"k", "v"}}));
  EXPECT_EQ(lua_objc_getid(lua->state(), -1), nullptr);
  // With no metatable Lua pushes nothing here, so the single pop below is enough.
  EXPECT_FALSE(lua_getmetatable(lua->state(), -1));
  lua_pop(lua->state(), 1);
}

TEST_F(LCLuaTest, CallsPassArgumentsAndConvertResults) {
  auto view = makeRef<LuaTestView>();
  lua->runBuffer(
      "function join(a, b) joined = a .. b.title end "
      "function count(v) return v.alpha * 2.9 end "
      "function answer(v) return kinds[v.title] end "
      "kinds = {number = 1.5, text = 'word', yes = true, list = {1, 2}}");
  view->setTitle("T"_ns);
  lua->callFunctionArguments("join", NSArray::arrayWithObjects({"a", view}));
  EXPECT_EQ(text(lua->stringNamed("joined")), "aT");
  // With the view's alpha at 1 the script returns 2.9, and the integer result is cut to 2.
  EXPECT_EQ(lua->callFunctionWithIntegerReturnWithArg("count", view), 2);

  // The view's title picks the entry of kinds that the script returns. "missing" has no entry, so
  // the function returns nil, which arrives as NSNull; a null reference is kept for calls that
  // fail.
  struct Case {
    const char* kind;
    id expected;
  } cases[] = {
      {"number", NSNumber::numberWithDouble(1.5)},
      {"text", "word"_ns},
      {"yes", NSNumber::numberWithBool(true)},
      {"list", NSArray::arrayWithObjects({1, 2})},
      {"missing", NSNull::null()},
  };
  for (const Case& c : cases) {
    // The argument always arrives bridged.
    view->setTitle(makeRef<NSString>(c.kind));
    id result = lua->callFunctionWithObjectReturnWithArg("answer", view);
    ASSERT_TRUE(result) << c.kind;
    EXPECT_TRUE(result->isEqual(c.expected.get())) << c.kind << ": " << result->description();
  }
  lua->runBuffer("function same(v) return v end");
  // Comparing pointers shows that a bridged object returns as the same object, not as a copy.
  EXPECT_EQ(lua->callFunctionWithObjectReturnWithArg("same", view).get(), view.get());
}

TEST_F(LCLuaTest, FailedCallsAreLoggedAndLeaveTheStackUnchanged) {
  lua->runBuffer("function word() return 'w' end function broken() error('bad') end");
  NSLogCapture log;
  // Repeating the failures makes a small leak visible: one slot lost per failed call would leave
  // 150 values on the stack.
  for (int i = 0; i < 50; ++i) {
    lua->callFunctionWithArg("missingEvent", nullptr);
    lua->callEmptyFunctionNamed("missingEvent");
    lua->callEmptyFunctionNamed("broken");
  }
  EXPECT_EQ(lua_gettop(lua->state()), 0);
  // Of the three failures in a round only callFunctionWithArg logs, so 150 failures give 50 lines.
  ASSERT_EQ(log.lines().size(), 50u);  // the empty call drops its errors silently
  EXPECT_EQ(log.lines()[0], "Error running function 'missingEvent': attempt to call a nil value");
  log.clear();
  // A result of the wrong type and a raised error both answer 0; only the log tells them apart.
  EXPECT_EQ(lua->callFunctionWithIntegerReturnWithArg("word", nullptr), 0);
  EXPECT_EQ(lua->callFunctionWithIntegerReturnWithArg("broken", nullptr), 0);
  EXPECT_EQ(lua->callFunctionWithObjectReturnWithArg("broken", nullptr), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Error word must return a number!",
                                                   "Error running function 'broken': [string \"?\"]:1: bad",
                                                   "Error running function 'broken': [string \"?\"]:1: bad"}));
  EXPECT_EQ(lua_gettop(lua->state()), 0);
}

TEST_F(LCLuaTest, ScriptCodeRunsWithTheThreadMarked) {
  auto view = makeRef<LuaTestView>();
  std::vector<bool> marked;
  // The callback runs in the middle of the script, so it records whether the mark is set at that
  // moment.
  view->onStep = [&] { marked.push_back(bool(NSThread::currentThread()->threadDictionary()->objectForKey(LCRunningInLuaKey))); };
  lua->pushGlobalObjectWithName(view, "view");
  lua->runBuffer("view:step()");
  // This chunk only defines the function, so it adds no entry to the list.
  lua->runBuffer("function onEvent() view:step() end");
  lua->callFunctionWithArg("onEvent", nullptr);
  lua->callEmptyFunctionNamed("onEvent");
  // The entries come from runBuffer, callFunctionWithArg and callEmptyFunctionNamed in that order;
  // the last runs its function without marking the thread.
  EXPECT_EQ(marked, (std::vector<bool>{true, true, false}));
  // The mark must be gone once the outermost call has returned.
  EXPECT_FALSE(bool(NSThread::currentThread()->threadDictionary()->objectForKey(LCRunningInLuaKey)));
}

// A generic for loop calls its iterator until it gets nil, so the adapter must turn the
// enumerator's end into nil. The list was pushed as a property list, yet it still answers
// objectEnumerator.
TEST_F(LCLuaTest, EnumeratorsIterateInGenericForLoops) {
  lua->pushPlistObjectWithName(NSArray::arrayWithObjects({"a", "b", "c"}), "list");
  lua->runBuffer("out = '' for item in objc.enumToIterator(list:objectEnumerator()) do out = out .. item end");
  EXPECT_EQ(text(lua->stringNamed("out")), "abc");
}

TEST_F(LCLuaTest, FilesRunWithTheirPathsPublished) {
  // The process id in the folder name keeps test runs at the same time apart.
  auto folder = std::filesystem::temp_directory_path() / ("lclua-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "script.lua").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it
  // runs. Its first line is not Lua and must be skipped; the second joins the two published paths,
  // the directory without a trailing slash.
  std::ofstream(path) << "#!/usr/bin/lua\nran = LCLuaRunFile .. '|' .. LCLuaRunFileDirectory";
  lua->runFileAtPath(path);
  EXPECT_EQ(text(lua->stringNamed("ran")), path + "|" + folder.string());

  NSLogCapture log;
  testing::internal::CaptureStderr();
  lua->runFileAtPath((folder / "missing.lua").string());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: cannot open " + (folder / "missing.lua").string() + ": No such file or directory\n"});
  std::filesystem::remove_all(folder);
}

TEST(LCLuaBundleScriptTest, RunsTheDevelopersScriptElseTheBundlesWithInputAndOutput) {
  TemporaryHome home;
  std::filesystem::create_directories(home.file("bundle"));
  std::filesystem::create_directories(home.file("dev"));
  std::ofstream(home.file("bundle/shout.lua")) << "out = 'bundle ' .. string.upper(text)";
  // The main bundle path is process-wide, so the test sets it again at the end.
  NSBundle::setMainBundlePath(home.file("bundle"));
  auto run = [] { return text(LCLua::runScriptInBundleWithInputNamedRecievingOuputNamed("shout", "hey"_ns, "text", "out")); };

  EXPECT_EQ(run(), "bundle HEY");
  NSUserDefaults::standardUserDefaults()->setObjectForKey(makeRef<NSString>(home.file("dev")), "devScriptFolder");
  EXPECT_EQ(run(), "bundle HEY");  // the folder lacks the script
  // The two scripts differ in prefix and in letter case, so the output shows which one ran:
  // "bundle HEY" or "dev hey".
  std::ofstream(home.file("dev/shout.lua")) << "out = 'dev ' .. text";
  EXPECT_EQ(run(), "dev hey");

  NSLogCapture log;
  EXPECT_EQ(LCLua::runScriptInBundleWithInputNamedRecievingOuputNamed("absent", "x"_ns, "text", "out"), nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not find script 'absent'"});
  NSBundle::setMainBundlePath("");
}

// The host is torn down twice first, since closing must be repeatable, and then its operations are
// called one by one.
TEST_F(LCLuaTest, EveryOperationAfterTearDownDoesNothing) {
  lua->tearDown();
  lua->tearDown();
  EXPECT_EQ(lua->state(), nullptr);
  auto dictionary = NSDictionary::dictionaryWithEntries({{"k", 2}});
  // The variables start at values other than zero and false, so a getter that clears its output is
  // caught as well as one that fills it.
  int integer = 3;
  bool boolean = true;
  float real = 4;
  double wide = 5;
  // Operations with a result return whether it was empty and the variable untouched. The others
  // return true, so for them the test shows only that they do not crash or log.
  struct Case {
    const char* operation;
    std::function<bool()> answersNothing;
  } cases[] = {
      {"runBuffer", [&] { lua->runBuffer("x = 1"); return true; }},
      {"runFileAtPath", [&] { lua->runFileAtPath("/nonexistent.lua"); return true; }},
      {"intNamed", [&] { return !lua->intNamed(&integer, "x") && integer == 3; }},
      {"boolNamed", [&] { return !lua->boolNamed(&boolean, "x") && boolean; }},
      {"floatNamed", [&] { return !lua->floatNamed(&real, "x") && real == 4; }},
      {"doubleNamed", [&] { return !lua->doubleNamed(&wide, "x") && wide == 5; }},
      {"numberNamed", [&] { return !lua->numberNamed("x"); }},
      {"stringNamed", [&] { return !lua->stringNamed("x"); }},
      {"objectNamed", [&] { return !lua->objectNamed("x"); }},
      {"pushGlobalObjectWithName", [&] { lua->pushGlobalObjectWithName(dictionary, "x"); return true; }},
      {"pushPlistObjectWithName", [&] { lua->pushPlistObjectWithName(dictionary, "x"); return true; }},
      {"pushAsLuaStringWithName", [&] { lua->pushAsLuaStringWithName(dictionary, "x"); return true; }},
      {"pushDictionaryAsTableWithName", [&] { lua->pushDictionaryAsTableWithName(dictionary, "x"); return true; }},
      {"pushShallowDictionary", [&] { lua->pushShallowDictionary(dictionary); return true; }},
      {"callEmptyFunctionNamed", [&] { lua->callEmptyFunctionNamed("f"); return true; }},
      {"callFunctionArguments", [&] { lua->callFunctionArguments("f", NSArray::arrayWithObjects({1})); return true; }},
      {"callFunctionWithArg", [&] { lua->callFunctionWithArg("f", dictionary); return true; }},
      {"callFunctionWithIntegerReturnWithArg", [&] { return lua->callFunctionWithIntegerReturnWithArg("f", dictionary) == 0; }},
      {"callFunctionWithObjectReturnWithArg", [&] { return !lua->callFunctionWithObjectReturnWithArg("f", dictionary); }},
      {"performGarbageCollection", [&] { lua->performGarbageCollection(); return true; }},
  };
  NSLogCapture log;
  for (const Case& c : cases) EXPECT_TRUE(c.answersNothing()) << c.operation;
  // Getters and calls that would log a failure on a live host must stay silent here.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(lua->state(), nullptr);
}

}  // namespace
