#include "songs/LuaCore/LuaTrust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "songs/LuaCore/LCLua.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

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
  EXPECT_NE(restricted.run("io.open('/etc/passwd')"), "");
  EXPECT_NE(restricted.run("os.execute('true')"), "");
  EXPECT_NE(restricted.run("require('os')"), "");
  EXPECT_NE(restricted.run("debug.getregistry()"), "");
}

TEST(LuaTrustTest, DownloadedScriptsReachOnlyScriptableClasses) {
  LuaTestState restricted(LuaTrust::Downloaded);
  LuaTestVault::opened = 0;
  EXPECT_EQ(evaluated(restricted, "LuaTestVault"), "nil");
  EXPECT_EQ(evaluated(restricted, "objc.class('LuaTestVault')"), "nil");
  EXPECT_EQ(evaluated(restricted, "LuaTestView:viewWithTag(3).tag"), "3");
  EXPECT_EQ(evaluated(restricted, "NSString:stringWithString_('s')"), "s");

  // An object of an unmarked class handed in by the program stays out of reach too.
  NSLogCapture log;
  restricted.setGlobalObject("vault", LuaTestVault::staticClass());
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
  EXPECT_EQ(view->superview()->alpha(), 1);
  EXPECT_EQ(view->steps, 0);
  EXPECT_EQ(log.lines().size(), 2u);

  LuaTestState bundle(LuaTrust::Bundle);
  EXPECT_EQ(bundle.run("LuaTestVault:open()"), "");
  EXPECT_EQ(LuaTestVault::opened, 1);
}

TEST(LuaTrustTest, DownloadedScriptsCannotReachBridgeMetatables) {
  LuaTestState restricted(LuaTrust::Downloaded);
  auto view = makeRef<LuaTestView>();
  restricted.setGlobalObject("view", view.get());
  EXPECT_EQ(evaluated(restricted, "getmetatable(view)"), "false");
  EXPECT_EQ(evaluated(restricted, "getmetatable(view:scaledPosition(1))"), "false");
  EXPECT_NE(restricted.run("setmetatable(view:echo({1}), {})"), "");
}

TEST(LuaTrustTest, GlobalsWithRaisingMetamethodsDoNotReachTheProgram) {
  auto lua = LCLua::readyLua(LuaTrust::Downloaded);
  lua->runBuffer("setmetatable(_G, {__index = function() error('no') end, __newindex = function() error('no') end})");
  int value = 0;
  NSLogCapture log;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lua->intNamed(&value, "missing"));
  testing::internal::GetCapturedStderr();
  lua->pushPlistObjectWithName("v"_ns, "fresh");
  lua->callFunctionWithArg("missing", nullptr);
  EXPECT_EQ(lua_gettop(lua->state()), 0);
}

TEST(LuaTrustTest, RestrictedHostsRefusePrecompiledFiles) {
  auto folder = std::filesystem::temp_directory_path() / ("luatrust-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string path = (folder / "compiled.lua").string();
  std::ofstream(path, std::ios::binary) << "\x1bLua\x51 not really";
  NSLogCapture log;
  testing::internal::CaptureStderr();
  auto lua = LCLua::readyLua(LuaTrust::Downloaded);
  lua->runFileAtPath(path);
  lua->runBuffer("\x1bLua");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Error: binary chunks are not allowed\n",
                                                   "Error: binary chunks are not allowed\n"}));
  std::filesystem::remove_all(folder);
}

}  // namespace
