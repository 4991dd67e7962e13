/*
 * Tests pausing and resuming a script that calls a bridged view. By default each step of the view
 * asks for a pause, and the global "stage" or "reached" shows how far the script got before
 * control came back. Other cases resume from inside the running script, and check what is logged
 * when loading or running fails.
 */
#include "songs/LuaCore/CoLua.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSLogCapture.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

class CoLuaTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so view and coroutine exist here although they
  // are declared further down.
  CoLuaTest() {
    view->onStep = [this] { coroutine->pause(); };
    lua_objc_pushid(coroutine->state(), view.get());
    lua_setglobal(coroutine->state(), "view");
  }

  // Also used while the script is suspended, so it must pop what it pushes and leave the
  // coroutine's stack as it was.
  std::string global(const char* name) {
    lua_getglobal(coroutine->state(), name);
    const char* text = lua_tostring(coroutine->state(), -1);
    std::string value = text ? text : "nil";
    lua_pop(coroutine->state(), 1);
    return value;
  }

  Ref<LuaTestView> view = makeRef<LuaTestView>();
  Ref<CoLua> coroutine = CoLua::newLuaContext(LuaTrust::Bundle);
};

TEST_F(CoLuaTest, PausedCallsYieldAndResumeGoesOn) {
  coroutine->setCode("stage = 'one'; view:step(); stage = 'two'; view:step(); stage = 'done'");
  coroutine->runWithEntryFunction("");
  EXPECT_TRUE(coroutine->isPaused());
  // The script yields as step returns, before the next assignment, so stage still has its old
  // value.
  EXPECT_EQ(global("stage"), "one");
  coroutine->resume();
  EXPECT_TRUE(coroutine->isPaused());
  EXPECT_EQ(global("stage"), "two");
  coroutine->resume();
  EXPECT_FALSE(coroutine->isPaused());
  EXPECT_EQ(global("stage"), "done");
  EXPECT_EQ(view->steps, 2);
  coroutine->resume();  // finished: nothing to resume
  EXPECT_EQ(lua_gettop(coroutine->state()), 0);
}

TEST_F(CoLuaTest, ResumingFromInsideTheRunningScriptDoesNothing) {
  // Replaces the pausing callback: both calls now reach a coroutine that is already running.
  view->onStep = [this] {
    coroutine->resume();
    coroutine->runWithEntryFunction("");
  };
  coroutine->setCode("view:step(); view:step(); reached = 'end'");
  coroutine->runWithEntryFunction("");
  // Two steps are the script's own. A nested run that really started would have added more.
  EXPECT_EQ(view->steps, 2);
  EXPECT_EQ(global("reached"), "end");
  EXPECT_FALSE(coroutine->isPaused());
  EXPECT_EQ(lua_gettop(coroutine->state()), 0);
}

TEST_F(CoLuaTest, EntryFunctionsRunAfterTheCode) {
  coroutine->setCode("function main() view:step(); reached = 'main' end");
  coroutine->runWithEntryFunction("main");
  EXPECT_TRUE(coroutine->isPaused());
  coroutine->resume();
  EXPECT_EQ(global("reached"), "main");
}

TEST_F(CoLuaTest, LoadFailuresAreLogged) {
  NSLogCapture log;
  coroutine->setCode("this is not lua");
  coroutine->runWithEntryFunction("");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error!!?"});
  EXPECT_FALSE(coroutine->isPaused());
  EXPECT_EQ(lua_gettop(coroutine->state()), 0);
}

TEST_F(CoLuaTest, RunErrorsAreLogged) {
  NSLogCapture log;
  coroutine->setCode("local x = nil; x()");
  coroutine->runWithEntryFunction("");
  ASSERT_EQ(log.lines().size(), 1u);
  // The code is loaded without a chunk name, so the message shows "?" in its place.
  EXPECT_EQ(log.lines()[0], "Error: [string \"?\"]:1: attempt to call local 'x' (a nil value)");
}

}  // namespace
