/*
 * Runs scripts under restricted and bundle trust and checks what each lets through. The first
 * tests use a bridged state alone, whose errors come back as text; the later ones use a script
 * host, whose outcome shows in its log, its stopped flag and its globals. Limits are set after the
 * host is made and before its script runs. Where a log capture is created decides which lines a
 * test compares.
 */
#include "songs/LuaCore/LuaTrust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "songs/LuaCore/LCLua.h"
#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

// A missing string becomes "nil", so a global that was never set shows as a failed comparison
// instead of a null dereference.
std::string text(const Ref<NSString>& string) { return string ? string->utf8() : "nil"; }

// Goes through a global because a chunk run by the test state returns no values. The "error: "
// prefix keeps a raised message apart from a value with the same text.
std::string evaluated(LuaTestState& state, const std::string& expression) {
  std::string error = state.run("result = tostring(" + expression + ")");
  if (!error.empty()) return "error: " + error;
  lua_getglobal(state.L, "result");
  std::string value = lua_tostring(state.L, -1);
  lua_pop(state.L, 1);
  return value;
}

TEST(LuaTrustTest, DownloadedScriptsGetNoFilesProcessesModulesOrDebugging) {
  LuaTestState restricted(LuaTrust::Downloaded);
  LuaTestState bundle(LuaTrust::Bundle);
  // A null bundle entry asks only that the answer differ from "nil", since a printed function or
  // table carries an address that varies. The string.dump row meets this in its own way:
  // loadstring succeeds with one value, select(2, ...) gives none, and tostring raises, so the
  // answer starts with "error: ".
  struct Case {
    const char* expression;
    const char* restricted;
    const char* bundle;
  } cases[] = {
      {"io", "nil", nullptr},
      {"os.execute", "nil", nullptr},
      {"os.getenv", "nil", nullptr},
      {"os.remove", "nil", nullptr},
      {"require", "nil", nullptr},
      {"package", "nil", nullptr},
      {"debug", "nil", nullptr},
      {"dofile", "nil", nullptr},
      {"loadfile", "nil", nullptr},
      {"load", "nil", nullptr},
      {"newproxy", "nil", nullptr},
      {"setfenv", "nil", nullptr},
      {"type(os.clock())", "number", "number"},
      {"type(os.time())", "number", "number"},
      {"type(os.date('%Y'))", "string", "string"},
      {"os.difftime(5, 2)", "3", "3"},
      {"loadstring('return 1 + 1')()", "2", "2"},
      {"select(2, loadstring(string.dump(function() end)))", "binary chunks are not allowed", nullptr},
      {"objc.__lua_objc_ids", "nil", nullptr},
      {"getmetatable('')", "false", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluated(restricted, c.expression), c.restricted) << c.expression;
    if (c.bundle) {
      EXPECT_EQ(evaluated(bundle, c.expression), c.bundle) << c.expression;
    } else {
      EXPECT_NE(evaluated(bundle, c.expression), "nil") << c.expression;
    }
  }
  // The table above reads the names; these lines call them, and each chunk has to end with an
  // error message.
  EXPECT_NE(restricted.run("io.open('/etc/passwd')"), "");
  EXPECT_NE(restricted.run("os.execute('true')"), "");
  EXPECT_NE(restricted.run("require('os')"), "");
  EXPECT_NE(restricted.run("debug.getregistry()"), "");
}

TEST(LuaTrustTest, DownloadedScriptsReachOnlyScriptableClasses) {
  LuaTestState restricted(LuaTrust::Downloaded);
  // The counter is static and outlives each test, so it starts from zero here.
  LuaTestVault::opened = 0;
  EXPECT_EQ(evaluated(restricted, "LuaTestVault"), "nil");
  EXPECT_EQ(evaluated(restricted, "objc.class('LuaTestVault')"), "nil");
  // "viewWithTag" has no method of that exact name and gets a ":" appended, while the "_" in
  // "stringWithString_" turns into one: both spellings reach a one-argument method.
  EXPECT_EQ(evaluated(restricted, "LuaTestView:viewWithTag(3).tag"), "3");
  EXPECT_EQ(evaluated(restricted, "NSString:stringWithString_('s')"), "s");

  // An object of an unmarked class handed in by the program stays out of reach too.
  NSLogCapture log;
  restricted.setGlobalObject("vault", LuaTestVault::staticClass());
  // The refused call is no Lua error: the chunk ends normally, and only the counter and the log
  // line show that nothing ran.
  EXPECT_EQ(restricted.run("vault:open()"), "");
  EXPECT_EQ(LuaTestVault::opened, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "Warning: Receiver is out of this script's reach, for receiver LuaTestVault, selector open"});

  // Nor through the methods that reach objects by name.
  auto view = makeRef<LuaTestView>();
  view->setSuperview(makeRef<LuaTestView>());
  restricted.setGlobalObject("view", view.get());
  log.clear();
  EXPECT_EQ(restricted.run("view:setValue_forKeyPath_(0.5, 'superview.alpha'); view:performSelector_('step')"), "");
  // A new view's alpha is 1, so the 0.5 never arrived. The first refusal does not end the chunk
  // either, which is why two log lines are expected, one for each call.
  EXPECT_EQ(view->superview()->alpha(), 1);
  EXPECT_EQ(view->steps, 0);
  EXPECT_EQ(log.lines().size(), 2u);

  LuaTestState bundle(LuaTrust::Bundle);
  // The same call from a bundle state takes the counter from 0 to 1, so it was the trust that held
  // it back above, not the class.
  EXPECT_EQ(bundle.run("LuaTestVault:open()"), "");
  EXPECT_EQ(LuaTestVault::opened, 1);
}

TEST(LuaTrustTest, DownloadedScriptsCannotReachBridgeMetatables) {
  LuaTestState restricted(LuaTrust::Downloaded);
  auto view = makeRef<LuaTestView>();
  restricted.setGlobalObject("view", view.get());
  EXPECT_EQ(evaluated(restricted, "getmetatable(view)"), "false");
  // A structure's userdata has a metatable shared by its type, apart from the object carriers, so
  // it is checked separately.
  EXPECT_EQ(evaluated(restricted, "getmetatable(view:scaledPosition(1))"), "false");
  EXPECT_NE(restricted.run("setmetatable(view:echo({1}), {})"), "");
}

TEST(LuaTrustTest, GlobalsWithRaisingMetamethodsDoNotReachTheProgram) {
  auto lua = LCLua::readyLua(LuaTrust::Downloaded);
  // From here on, reading an absent global or creating a new one raises. Globals that already
  // exist do not trigger these metamethods, so the host calls below use names that are not set.
  lua->runBuffer("setmetatable(_G, {__index = function() error('no') end, __newindex = function() error('no') end})");
  int value = 0;
  NSLogCapture log;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lua->intNamed(&value, "missing"));
  testing::internal::GetCapturedStderr();
  lua->pushPlistObjectWithName("v"_ns, "fresh");
  lua->callFunctionWithArg("missing", nullptr);
  // An empty stack shows that the failed read, write and call each removed what they had pushed,
  // the error message included.
  EXPECT_EQ(lua_gettop(lua->state()), 0);
}

TEST(LuaTrustTest, RestrictedHostsRefusePrecompiledFiles) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  auto folder = std::filesystem::temp_directory_path() / ("luatrust-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "compiled.lua").string();
  // The stream is a temporary: it is flushed and closed when this statement ends, before the host
  // opens the file.
  std::ofstream(path, std::ios::binary) << "\x1bLua\x51 not really";
  NSLogCapture log;
  testing::internal::CaptureStderr();
  auto lua = LCLua::readyLua(LuaTrust::Downloaded);
  lua->runFileAtPath(path);
  lua->runBuffer("\x1bLua");
  testing::internal::GetCapturedStderr();
  // One line comes from the file and one from the buffer: each loader has its own check, and both
  // must give the same message.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Error: binary chunks are not allowed\n",
                                                   "Error: binary chunks are not allowed\n"}));
  std::filesystem::remove_all(folder);
}

// Attacks a hostile theme author tried, each with how it must end: refused (the log says so),
// stopped (the host stops with one log line naming the script and the limit), or run safely
// (the script goes on and `result` says what it saw).
TEST(LuaTrustTest, DownloadedScriptAttacksAreRefusedStoppedOrRunSafely) {
  // The sizes in the cases are large beside the limits set below. 2^30 characters are 1 GiB
  // against 4 MiB, and sixty rounds of {t, t} make 61 tables but 2^60 paths through them, so a
  // conversion that followed each path separately would not finish.
  enum class Outcome { Refused, Stopped, Safe };
  struct Case {
    const char* attack;
    const char* script;
    Outcome outcome;
    const char* expected;  // the log line (refused, stopped) or the result (safe)
  } cases[] = {
      {"a table forged to carry an object", "result = tostring(('').description(setmetatable({}, {__lua_objc_id = view})))",
       Outcome::Safe, "nil"},
      {"a forged table handed to an object argument",
       "result = tostring(view:echo(setmetatable({}, {__lua_objc_id = view})) == view)", Outcome::Safe, "false"},
      {"a forged table handed to a class argument",
       "result = tostring(view:isKindOfClass_(setmetatable({}, {__lua_objc_id = LuaTestView})))", Outcome::Safe,
       "false"},
      {"addresses of bridged values", "result = tostring(view) .. ' ' .. tostring(view.position)", Outcome::Safe,
       "<LuaTestView> <{TestVec3=fff}>"},
      {"an endless loop", "while true do end", Outcome::Stopped,
       "Script 'attack' stopped: past its instruction budget of 100000 per call"},
      {"an endless loop inside pcall", "while true do pcall(function() while true do end end) end", Outcome::Stopped,
       "Script 'attack' stopped: past its instruction budget of 100000 per call"},
      {"a backtracking pattern", "result = select(2, pcall(string.find, string.rep('a', 40), string.rep('a*', 30) .. 'b'))",
       Outcome::Stopped, "Script 'attack' stopped: past its instruction budget of 100000 per call"},
      {"a pattern deeper than the C stack",
       "result = select(2, pcall(string.find, string.rep('a', 3e5), string.rep('a?', 3e5)))", Outcome::Safe,
       "pattern too complex"},
      {"memory doubling", "local s = 'x' while true do s = s .. s end", Outcome::Stopped,
       "Script 'attack' stopped: past its memory limit of 4 MiB"},
      {"one huge string", "local s = string.rep('x', 2^30)", Outcome::Stopped,
       "Script 'attack' stopped: past its memory limit of 4 MiB"},
      {"a table that holds itself twice", "local t = {} t[1] = t t[2] = t result = tostring(view:echo(t).n)",
       Outcome::Safe, "1"},
      {"a structure that shares its parts",
       "local t = {} for i = 1, 60 do t = {t, t} end result = tostring(view:echo(t) ~= nil)", Outcome::Safe, "true"},
      {"infinite integers", "result = view:truncated(1/0) .. ' ' .. view:truncated(2^100) .. ' ' .. view:truncated(-1/0)",
       Outcome::Safe, "2147483648 2147483648 -2147483648"},
      {"integer casts inside the engine",
       "local t = {} t[3e9] = 1 pcall(table.insert, t, 0/0, 1) pcall(os.time, {year = 2^31, month = 1, day = 1})"
       " result = string.format('%d %x', 1e300, -1e300)",
       Outcome::Safe, "9223372036854775807 8000000000000000"},
      {"cutting a link the program owns", "view.owner = 5", Outcome::Refused,
       "Attempt to set a read only property! LuaTestView.owner"},
      {"closing a cycle through a link", "view.owner = view", Outcome::Refused,
       "Attempt to set a read only property! LuaTestView.owner"},
  };
  for (const Case& c : cases) {
    // A new host for each case, since a stopped one runs nothing more and globals such as "result"
    // would carry over.
    auto lua = LCLua::readyLua(LuaTrust::Downloaded);
    lua->setScriptName("attack");
    // The expected messages name these numbers: 4 << 20 is 4194304 bytes, "4 MiB", and 100'000 is
    // the budget of 100000. Changing either means changing the table.
    LuaBridgeState::of(lua->state()).setLimits(lua->state(), {size_t(4) << 20, 100'000});
    auto view = makeRef<LuaTestView>();
    lua->pushGlobalObjectWithName(id(view), "view");
    NSLogCapture log;
    // Each capture is taken back before the next begins, because gtest allows only one for stderr
    // at a time.
    testing::internal::CaptureStderr();
    lua->runBuffer(c.script);
    testing::internal::GetCapturedStderr();
    switch (c.outcome) {
      case Outcome::Safe:
        EXPECT_FALSE(lua->isStopped()) << c.attack;
        EXPECT_EQ(text(lua->stringNamed("result")), c.expected) << c.attack;
        break;
      case Outcome::Stopped: {
        EXPECT_TRUE(lua->isStopped()) << c.attack;
        const std::vector<std::string> lines = log.lines();
        // Guards the call to back() below; a failure here ends the whole test, not just this case.
        ASSERT_FALSE(lines.empty()) << c.attack;
        EXPECT_EQ(lines.back(), c.expected) << c.attack;
        // Other lines may come before the stop message, but the message itself must appear once,
        // even when the script catches errors in a loop of its own.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.expected), 1) << c.attack;
        break;
      }
      case Outcome::Refused:
        EXPECT_FALSE(lua->isStopped()) << c.attack;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.expected}) << c.attack;
        // The view starts without an owner, so a null one shows that neither 5 nor the view itself
        // was stored.
        EXPECT_FALSE(view->owner()) << c.attack;
        break;
    }
  }
}

TEST(LuaTrustTest, StoppedHostsDoNothingMore) {
  auto lua = LCLua::readyLua(LuaTrust::Downloaded);
  LuaBridgeState::of(lua->state()).setLimits(lua->state(), {size_t(4) << 20, 100'000});
  testing::internal::CaptureStderr();
  // The function is defined before the loop uses up the budget, so it exists when the host stops,
  // and calling it later tests the stop rather than a missing name.
  lua->runBuffer("function later() ran = true end; while true do end");
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(lua->isStopped());
  NSLogCapture log;
  lua->callFunctionWithArg("later", nullptr);
  lua->runBuffer("ran = true");
  EXPECT_EQ(lua->stringNamed("ran"), nullptr);
  // Calls on a stopped host are silent too: the stop was logged before this capture began, and
  // nothing is added.
  EXPECT_TRUE(log.lines().empty());
}

TEST(LuaTrustTest, BundleScriptsHaveNoLimits) {
  auto lua = LCLua::readyLua(LuaTrust::Bundle);
  // Both limits would be passed if they applied: 2^21 characters are 2 MiB against 1 MiB, and
  // 10000 rounds of the loop exceed 1000 instructions. Reaching the last assignment shows that
  // neither did.
  LuaBridgeState::of(lua->state()).setLimits(lua->state(), {size_t(1) << 20, 1000});
  lua->runBuffer("local s = ('x'):rep(2^21) for i = 1, 10000 do end done = 'yes'");
  EXPECT_FALSE(lua->isStopped());
  EXPECT_EQ(text(lua->stringNamed("done")), "yes");
}

}  // namespace
