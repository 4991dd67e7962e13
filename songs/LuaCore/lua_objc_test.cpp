/*
 * Exercises the Lua bridge from both sides: scripts run in a test state and assign results to
 * globals that the C++ side reads back as text, while other tests call the bridge functions
 * directly on the raw Lua stack and check its height. Values travel from objects into Lua, through
 * method calls and assignments, and back into objects, where pointer comparison shows that the
 * same object returned and isEqual that only its content did. Empty text from a run means the
 * script ended without an error. Every test builds a new fixture, but cases inside one test share
 * its views and globals.
 */
#include "songs/LuaCore/lua_objc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "songs/LuaCore/LuaTestObjects.h"

namespace {

// Holds two views that scripts reach as view and other. Members are destroyed in reverse order of
// declaration, so the Lua state goes before the views its globals refer to; keep state last.
class LuaBridgeTest : public ::testing::Test {
 protected:
  LuaBridgeTest() {
    view->setTitle("x"_ns);
    state.setGlobalObject("view", view.get());
    state.setGlobalObject("other", other.get());
  }

  // The global's value as text through tostring, or "nil".
  std::string global(const char* name) {
    // Calling the script's own tostring gives bridged objects and plain values one textual form.
    // The call is unprotected, so an error raised inside it would not come back as a test failure.
    lua_getglobal(state.L, "tostring");
    lua_getglobal(state.L, name);
    lua_call(state.L, 1, 1);
    // Copied before the pop, because the pointer belongs to the Lua string, which may be collected
    // once it is off the stack.
    std::string text = lua_tostring(state.L, -1);
    lua_pop(state.L, 1);
    return text;
  }

  Ref<LuaTestView> view = makeRef<LuaTestView>();
  Ref<LuaTestView> other = makeRef<LuaTestView>();
  LuaTestState state;
};

// ---- classes and globals ----------------------------------------------------------------------

TEST_F(LuaBridgeTest, UnknownGlobalsNameClasses) {
  // A global that was never assigned goes to the class lookup, and objc.class ends in the same
  // helper. Both answer nil for an unknown name, so a misspelled class shows up only when it is
  // used.
  ASSERT_EQ(state.run("s = NSString:stringWithString_('a'); kind = type(NSString); missing = NoSuchClass;"
                      "viaObjc = objc.class('LuaTestView'):viewWithTag_(7).tag; none = objc.class('NoSuchClass')"),
            "");
  EXPECT_EQ(global("s"), "a");
  EXPECT_EQ(global("kind"), "userdata");
  EXPECT_EQ(global("missing"), "nil");
  EXPECT_EQ(global("viaObjc"), "7");
  EXPECT_EQ(global("none"), "nil");
}

// ---- property lists into Lua ------------------------------------------------------------------

TEST_F(LuaBridgeTest, ArraysArriveZeroBasedWithTheirLastIndex) {
  lua_objc_pushpropertylist(state.L, NSArray::arrayWithObjects({"a", "b", "c"}).get());
  lua_setglobal(state.L, "list");
  lua_objc_pushpropertylist(state.L, NSArray::array().get());
  lua_setglobal(state.L, "empty");
  // The table answers the indexes and n itself, while count is not one of its keys and so reaches
  // the array it carries. The text ends in 2 because n is the last index, 3 - 1.
  ASSERT_EQ(state.run("text = list[0] .. list[1] .. list[2] .. list.n; count = list:count(); emptyN = empty.n"), "");
  EXPECT_EQ(global("text"), "abc2");
  EXPECT_EQ(global("count"), "3");
  // The count is turned into a Lua number before 1 is taken off, so an empty array gives -1
  // instead of wrapping around.
  EXPECT_EQ(global("emptyN"), "-1");
}

TEST_F(LuaBridgeTest, DictionariesArriveWithEveryKeyAndObjectsBridged) {
  auto dictionary = NSDictionary::dictionaryWithEntries({{"name", "x"}, {"view", view}, {"on", true}, {"count", 3}});
  ASSERT_TRUE(lua_objc_pushpropertylist(state.L, dictionary.get()));
  lua_setglobal(state.L, "d");
  // The expected text is x, true, 3, userdata, x run together. The view is no property list, so
  // inside a collection it is pushed as a bridged object whose title is still readable. Only the
  // boolean needs tostring, since Lua does not concatenate booleans.
  ASSERT_EQ(state.run("text = d.name .. tostring(d.on) .. d.count .. type(d.view) .. d.view.title"), "");
  EXPECT_EQ(global("text"), "xtrue3userdatax");
}

TEST_F(LuaBridgeTest, OtherObjectsAreNotPropertyLists) {
  // At the top level such an object is refused rather than bridged. False means nothing was
  // pushed, so a caller must not pop after it.
  int top = lua_gettop(state.L);
  EXPECT_FALSE(lua_objc_pushpropertylist(state.L, view.get()));
  EXPECT_EQ(lua_gettop(state.L), top);
}

// ---- Lua values back to objects ---------------------------------------------------------------

TEST_F(LuaBridgeTest, TablesBecomeArraysOrDictionariesByTheArrayVerdict) {
  // The walk compares each key with a counter starting at 1. In {1, 2, n = 2} the keys 1 and 2
  // match and n is let through as a count, leaving two elements. In {[2] = 'b'} the first key is 2
  // while the counter is 1, so the table is a dictionary. An empty table never fails the
  // comparison and becomes an empty array.
  struct Case {
    const char* table;
    id expected;
  } cases[] = {
      {"{1, 2, 3}", NSArray::arrayWithObjects({1, 2, 3})},
      {"{x = 1}", NSDictionary::dictionaryWithEntries({{"x", 1}})},
      {"{1, 2, n = 2}", NSArray::arrayWithObjects({1, 2})},
      {"{}", NSArray::array()},
      {"{[2] = 'b'}", NSDictionary::dictionaryWithEntries({{2, "b"}})},
      {"{true, 'a', {1}}", NSArray::arrayWithObjects({true, "a", NSArray::arrayWithObjects({1})})},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(state.run(std::string("view:addAnimation_forKey_(") + c.table + ", 'k')"), "") << c.table;
    ASSERT_TRUE(view->lastObject) << c.table;
    // Compared by content, since these tables carry no object and conversion builds a new one.
    EXPECT_TRUE(view->lastObject->isEqual(c.expected.get())) << c.table << ": " << view->lastObject->description();
  }
}

TEST_F(LuaBridgeTest, TablesMadeFromArraysComeBackAsTheArrayUntilChanged) {
  auto array = NSArray::arrayWithObjects({"a", "b"});
  lua_objc_pushpropertylist(state.L, array.get());
  lua_setglobal(state.L, "list");
  auto convertedList = [&] {
    lua_getglobal(state.L, "list");
    id converted = lua_objc_topropertylist(state.L, -1);
    lua_pop(state.L, 1);
    return converted;
  };
  // Conversion first builds a dictionary with 0 = a, 1 = b and n = 1. Its three entries are the
  // array's two plus n, and each element matches, so the carried array itself is returned in its
  // place.
  EXPECT_EQ(convertedList().get(), array.get());
  // Key 1 already exists, so Lua stores the value in the table without asking __newindex, and the
  // array still holds b.
  ASSERT_EQ(state.run("list[1] = 'z'"), "");
  // The element at index 1 no longer matches the array, so the plain conversion is returned: a
  // dictionary that keeps n as an ordinary entry.
  auto changed = castRef<NSDictionary>(convertedList());
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->objectForKey(std::string_view("n"))->isEqual(NSNumber::numberWithInt(1).get()));
  EXPECT_TRUE(changed->objectForKey(NSNumber::numberWithInt(1))->isEqual("z"_ns.get()));
  // An object argument takes the carried collection itself.
  ASSERT_EQ(state.run("view:addAnimation_forKey_(list, 'k')"), "");
  // Here the table's change is ignored: the method receives the untouched array, without the z.
  EXPECT_EQ(view->lastObject.get(), array.get());
}

TEST_F(LuaBridgeTest, BasicValuesComeBackAsTheObjectsTheyCarry) {
  auto text = "carried"_ns;
  lua_objc_pushpropertylist(state.L, text.get());
  id back = lua_objc_topropertylist(state.L, -1);
  // The converted string equals the carried one, so the carried object is returned and its
  // identity survives the round trip.
  EXPECT_EQ(back.get(), text.get());
  EXPECT_EQ(lua_objc_getid(state.L, -1), text.get());
  lua_pop(state.L, 1);
}

TEST_F(LuaBridgeTest, StringArgumentsAreWhatTheScriptHoldsEvenIfTheirObjectChanged) {
  auto text = makeRef<NSMutableString>("abc");
  lua_objc_pushpropertylist(state.L, text.get());
  lua_setglobal(state.L, "s");
  ASSERT_EQ(state.run("view:addAnimation_forKey_(s, 'k')"), "");
  EXPECT_EQ(view->lastObject.get(), text.get());
  text->setString("changed");
  // The Lua string cannot change and is still abc, while its object now reads changed. They are no
  // longer equal, so the method gets a new string with the script's text.
  ASSERT_EQ(state.run("view:addAnimation_forKey_(s, 'k')"), "");
  EXPECT_EQ(view->lastObject->description(), "abc");
}

TEST_F(LuaBridgeTest, ValuesThatAreNotPropertyListsBecomeNull) {
  // Functions, userdata, threads and nil all fall to the converter's default case. That includes
  // the bridged view: the object it carries is not equal to null, so it is not returned either.
  for (const char* chunk : {"return print", "return view", "return coroutine.create(function() end)", "return nil"}) {
    ASSERT_EQ(luaL_loadstring(state.L, chunk), 0);
    // Called directly because the chunk's result has to stay on the stack for the conversion.
    ASSERT_EQ(lua_pcall(state.L, 0, 1, 0), 0);
    EXPECT_TRUE(dynamic_cast<NSNull*>(lua_objc_topropertylist(state.L, -1).get())) << chunk;
    lua_pop(state.L, 1);
  }
}

TEST_F(LuaBridgeTest, TablesThatContainThemselvesEndInNull) {
  // The converter records null for a table before walking it. Meeting t again under self finds
  // that null, so the recursion stops and the outer table still becomes a dictionary.
  ASSERT_EQ(state.run("local t = {}; t.self = t; view:addAnimation_forKey_(t, 'k')"), "");
  EXPECT_TRUE(castRef<NSDictionary>(view->lastObject));
}

// ---- associations -----------------------------------------------------------------------------

TEST_F(LuaBridgeTest, KeysTablesCannotHoldAreNotAssociated) {
  int top = lua_gettop(state.L);
  // Lua raises an error when NaN or nil is used as a table key, so associating an object with
  // either must be skipped. The value is still pushed and the call still succeeds; it just carries
  // nothing.
  EXPECT_TRUE(lua_objc_pushpropertylist(state.L, NSNumber::numberWithDouble(std::nan("")).get()));
  EXPECT_EQ(lua_objc_getid(state.L, -1), nullptr);
  lua_pop(state.L, 1);
  EXPECT_TRUE(lua_objc_pushpropertylist(state.L, NSNull::null().get()));
  EXPECT_TRUE(lua_isnil(state.L, -1));
  EXPECT_EQ(lua_objc_getid(state.L, -1), nullptr);
  lua_pop(state.L, 1);
  // The null key arrives as nil, which cannot index a table. That pair must not raise an error,
  // unbalance the stack or keep the other entry from arriving.
  auto dictionary = NSDictionary::dictionaryWithEntries({{NSNull::null(), 1}, {"kept", 2}});
  EXPECT_TRUE(lua_objc_pushpropertylist(state.L, dictionary.get()));
  lua_setglobal(state.L, "d");
  EXPECT_EQ(lua_gettop(state.L), top);
  ASSERT_EQ(state.run("kept = d.kept"), "");
  EXPECT_EQ(global("kept"), "2");
}

TEST_F(LuaBridgeTest, IndexingNilAfterANullPushYieldsACallableThatDoesNothing) {
  // Lua has one metatable for all nils, so popping this one does not undo what the push set up;
  // the script's own nil behaves the same way.
  lua_objc_pushpropertylist(state.L, NSNull::null().get());
  lua_pop(state.L, 1);
  EXPECT_EQ(state.run("local nothing = nil; nothing.anything(); reached = true"), "");
  EXPECT_EQ(global("reached"), "true");
}

TEST_F(LuaBridgeTest, StringMethodSyntaxReachesTheBridgeNotTheStringLibrary) {
  // Strings share one metatable too, and it leads to the bridge. There upper is looked up as a
  // method of the string object, is not found and gives nil, while the library function stays
  // reachable through its table.
  ASSERT_EQ(state.run("viaMethod = ('abc'):upper(); viaLibrary = string.upper('abc')"), "");
  EXPECT_EQ(global("viaMethod"), "nil");
  EXPECT_EQ(global("viaLibrary"), "ABC");
}

TEST_F(LuaBridgeTest, CollectedUserdataReleasesItsObject) {
  auto object = makeRef<LuaTestView>();
  uint32_t before = object->retainCount();
  lua_objc_pushid(state.L, object.get());
  lua_objc_pushid(state.L, object.get());
  EXPECT_NE(lua_touserdata(state.L, -1), lua_touserdata(state.L, -2));  // one userdata per push
  // Each push makes its own userdata with its own reference, hence two more. Scripts therefore
  // hold different userdata for the same object.
  EXPECT_EQ(object->retainCount(), before + 2);
  lua_pop(state.L, 2);
  // A full collection runs the finalizers of both userdata at once, so the count can be checked
  // right after it.
  lua_gc(state.L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(object->retainCount(), before);
}

TEST_F(LuaBridgeTest, CollectedCollectionTablesReleaseTheirCollections) {
  auto array = NSArray::arrayWithObjects({1});
  uint32_t before = array->retainCount();
  lua_objc_pushpropertylist(state.L, array.get());
  // Only an increase is required, which leaves open how many references one table holds.
  EXPECT_GT(array->retainCount(), before);
  EXPECT_EQ(lua_objc_getid(state.L, -1), array.get());  // reading it holds nothing
  lua_pop(state.L, 1);
  lua_gc(state.L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(array->retainCount(), before);
}

TEST_F(LuaBridgeTest, BridgeCallsLeaveTheStackAsTheyFoundIt) {
  int top = lua_gettop(state.L);
  lua_pushliteral(state.L, "s");
  lua_objc_setid(state.L, -1, view.get());
  EXPECT_EQ(lua_objc_getid(state.L, -1), view.get());
  lua_objc_topropertylist(state.L, -1);
  lua_objc_configuremetatable(state.L, -1, false);
  lua_pop(state.L, 1);
  lua_newtable(state.L);
  lua_objc_setid(state.L, -1, view.get());
  EXPECT_EQ(lua_objc_getid(state.L, -1), view.get());
  EXPECT_TRUE(lua_objc_get_property(state.L, view.get(), "alpha"));
  EXPECT_EQ(lua_tonumber(state.L, -1), 1.0f);
  // Two values: the alpha pushed by the successful read and the table beneath it. The failed read
  // that follows pushes nothing, so it needs no pop.
  lua_pop(state.L, 2);
  EXPECT_FALSE(lua_objc_get_property(state.L, view.get(), "nothing"));
  EXPECT_EQ(lua_gettop(state.L), top);
}

// ---- reading members --------------------------------------------------------------------------

TEST_F(LuaBridgeTest, MembersReadPropertiesThenInstanceVariablesThenCallables) {
  view->name_ = "named"_ns;
  NSLogCapture log;
  ASSERT_EQ(state.run("alpha = view.alpha; hidden = view.hidden; name = view.name; title = view.title;"
                      "position = type(view.position); call = type(view.echo); level = view.level"),
            "");
  EXPECT_EQ(global("alpha"), "1");
  EXPECT_EQ(global("hidden"), "false");
  EXPECT_EQ(global("name"), "named");
  EXPECT_EQ(global("title"), "x");
  EXPECT_EQ(global("position"), "userdata");
  EXPECT_EQ(global("call"), "function");
  EXPECT_EQ(global("level"), "nil");  // an unsigned char getter is not supported
  EXPECT_TRUE(log.contains("Unsupported return type: C"));
}

// ---- calling methods --------------------------------------------------------------------------

TEST_F(LuaBridgeTest, CallsMangleUnderscoresAndAppendOneColon) {
  // Underscores stand for colons, so addAnimation_forKey_ calls addAnimation:forKey:. The last one
  // may be left out: viewWithTag(4) finds the same method as viewWithTag_(4).
  ASSERT_EQ(state.run("view:addAnimation_forKey_(other, 'spin'); same = view:echo('e'); tag = LuaTestView:viewWithTag(4).tag"),
            "");
  EXPECT_EQ(view->lastObject.get(), other.get());
  EXPECT_EQ(view->lastKey->utf8(), "spin");
  EXPECT_EQ(global("same"), "e");
  EXPECT_EQ(global("tag"), "4");
}

TEST_F(LuaBridgeTest, ArgumentsAndResultsConvertByTypeCode) {
  // Fractions are cut toward zero, so -2.9 gives -2. Narrowing keeps the low 8 bits: 300 - 256 =
  // 44. The two big results are powers of two, which single precision holds exactly, whereas
  // 4294967295 rounds up to 4294967296. A Lua table passed to echo comes back as an array keyed
  // from 0, so [0] is its first element. With eight arguments for nine parameters, the last one
  // reads as 0.
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"view:truncated(2.9)", "2"},
      {"view:truncated(-2.9)", "-2"},
      {"view:truncated(true)", "1"},
      {"view:truncated('12')", "12"},
      {"view:truncated('abc')", "0"},      // does not fit: left unset
      {"view:narrowed(300)", "44"},        // 8 bits
      {"view:unsignedTruncated(-1)", "4294967296"},  // 4294967295, as a single-precision number
      {"view:widened(0.1)", "0.10000000149012"},
      {"view:both(1)", "false"},           // booleans only
      {"view:both(true)", "true"},
      {"view:bigNumber()", "-1099511627776"},
      {"view:bigUnsigned()", "1099511627776"},
      {"view:echo(nil)", "nil"},
      {"view:echo({1, 2})[0]", "1"},
      {"type(view:echo(other))", "userdata"},
      {"view:listOf_and_and_and_and_and_and_and_and_(1, 2, 3, 4, 5, 6, 7, 8, 9)", "123456789"},
      {"view:listOf_and_and_and_and_and_and_and_and_(1, 2, 3, 4, 5, 6, 7, 8)", "123456780"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(state.run(std::string("result = ") + c.expression), "") << c.expression;
    // Lua writes numbers with up to 14 significant digits, which is why the single-precision 0.1
    // shows its rounding error.
    EXPECT_EQ(global("result"), c.expected) << c.expression;
  }
}

TEST_F(LuaBridgeTest, UnsupportedResultsAreLoggedAndNil) {
  NSLogCapture log;
  ASSERT_EQ(state.run("result = view:pointerValue()"), "");
  EXPECT_EQ(global("result"), "nil");
  // The whole log is compared, so a second message for the same call would fail too.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Unsupported return type: ^v"});
}

TEST_F(LuaBridgeTest, MissingMethodsWarnAndTheScriptGoesOn) {
  NSLogCapture log;
  ASSERT_EQ(state.run("local r = view:fly(1); after = r == nil"), "");
  EXPECT_EQ(global("after"), "true");
  ASSERT_EQ(log.lines().size(), 1u);
  // The single argument adds the colon to fly, so the warning names the selector that was looked
  // up, not the name in the script.
  EXPECT_EQ(log.lines()[0], "Warning: Receiver method signature is nil, for receiver " + view->description() +
                                ", selector fly:");
}

TEST_F(LuaBridgeTest, CallsOnValuesWithoutObjectsReturnNothing) {
  // The number 5 carries no object to call. The result is no values at all, which select tells
  // apart from a single nil.
  ASSERT_EQ(state.run("local f = view.echo; r = select('#', f(5))"), "");
  EXPECT_EQ(global("r"), "0");
}

TEST_F(LuaBridgeTest, ExceptionsOfMethodsBecomeScriptErrors) {
  EXPECT_NE(state.run("view:fail()").find("boom"), std::string::npos);
  // A second run shows that the state is still usable after the error.
  EXPECT_EQ(state.run("ok = true"), "");
}

// ---- structures -------------------------------------------------------------------------------

TEST_F(LuaBridgeTest, StructuresFromGettersGoBackWithTheSameBytes) {
  view->setPosition({1.5f, -2, 3.25f});
  ASSERT_EQ(state.run("local p = view.position; other:setPosition_(p); tag = getmetatable(p).__objc_type_encoded"), "");
  // Copied into variables because memcmp needs addresses. The structure is three floats, as its
  // encoding says, so the comparison covers every component.
  TestVec3 copied = other->position();
  TestVec3 original = view->position();
  EXPECT_EQ(std::memcmp(&copied, &original, sizeof copied), 0);
  EXPECT_EQ(global("tag"), "{TestVec3=fff}");
}

TEST_F(LuaBridgeTest, StructureResultsAssignThroughProperties) {
  view->setPosition({1, 2, 3});
  ASSERT_EQ(state.run("other.position = view:scaledPosition(2)"), "");
  EXPECT_EQ(other->position().x, 2);
  EXPECT_EQ(other->position().z, 6);
}

// ---- assigning members ------------------------------------------------------------------------

TEST_F(LuaBridgeTest, AssignmentsConvertByTheDeclaredTypeAndLog) {
  // One line with all four properties, so each case also shows that the others stayed as they
  // were. Alpha is written with six decimals.
  auto current = [&] {
    return std::to_string(view->alpha()) + "|" + (view->title() ? view->title()->utf8() : "nil") + "|" +
           (view->superview() ? "super" : "none") + "|" + (view->isHidden() ? "hidden" : "shown");
  };
  // The cases build on each other: each expected state includes the assignments before it, so
  // alpha stays 0.25 from the fourth line on. Adding, removing or moving a case changes the
  // expectations below it.
  struct Case {
    const char* assignment;
    const char* state;
    const char* logged;
  } cases[] = {
      {"view.alpha = 'abc'", "1.000000|x|none|shown", nullptr},
      {"view.alpha = '0.5'", "0.500000|x|none|shown", nullptr},
      {"view.alpha = 0.25", "0.250000|x|none|shown", nullptr},
      {"view.title = 'hi'", "0.250000|hi|none|shown", nullptr},
      {"view.superview = other", "0.250000|hi|super|shown", nullptr},
      {"view.hidden = true", "0.250000|hi|super|hidden", nullptr},
      {"view.position = 5", "0.250000|hi|super|hidden", nullptr},
      {"view.unknown = 1", "0.250000|hi|super|hidden", nullptr},
      {"view.tag = 3", "0.250000|hi|super|hidden", "Attempt to set a read only property! LuaTestView.tag"},
      // Handed to key-value coding all the same, which refuses an object of another class.
      {"view.superview = 'text'", "0.250000|hi|super|hidden",
       "LuaTestView.superview wants a LuaTestView but you are assigning a NSString"},
      {"view.title = 5", "0.250000|hi|super|hidden", "LuaTestView.title wants a NSString but you are assigning a NSNumber"},
      {"view.superview = nil", "0.250000|hi|none|hidden", nullptr},
      {"view.title = nil", "0.250000|nil|none|hidden", nullptr},
      {"view.owner = other", "0.250000|nil|none|hidden", nullptr},  // a link: scripts of the bundle may set it
  };
  for (const Case& c : cases) {
    // A new capture for each case, so messages of earlier assignments are not counted.
    NSLogCapture log;
    ASSERT_EQ(state.run(c.assignment), "") << c.assignment;
    EXPECT_EQ(current(), c.state) << c.assignment;
    if (c.logged) {
      ASSERT_FALSE(log.lines().empty()) << c.assignment;
      // Only the first message is compared; an assignment that is refused later on may log more.
      EXPECT_EQ(log.lines()[0], c.logged) << c.assignment;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.assignment;
    }
  }
}

TEST_F(LuaBridgeTest, OnlyValuesTheBridgeMadeCarryObjects) {
  // Writing the field name into a metatable by hand does not make a table carry an object.
  ASSERT_EQ(state.run("forged = setmetatable({}, {__lua_objc_id = view}); plain = {}; text = 'x'"), "");
  struct Case {
    const char* global;
    bool carries;
  } cases[] = {{"view", true}, {"forged", false}, {"plain", false}, {"text", false}};
  for (const Case& c : cases) {
    lua_getglobal(state.L, c.global);
    EXPECT_EQ(lua_objc_isid(state.L, -1), c.carries) << c.global;
    EXPECT_EQ(lua_objc_toid(state.L, -1).get(), c.carries ? view.get() : nullptr) << c.global;
    lua_pop(state.L, 1);
  }
}

// The object a value carries is read often; what the bridge last read must never outlive a change.
TEST_F(LuaBridgeTest, ValuesCarryTheirNewObjectRightAfterAChange) {
  lua_objc_pushid(state.L, view.get());
  lua_newtable(state.L);
  lua_objc_setid(state.L, -1, view.get());
  // The userdata lies at -2 and the table at -1, so both kinds of value are covered. Reading
  // before the change gives the bridge something to remember, and the second read shows that it
  // was dropped. The indexes stay right only because setting an object leaves the stack height
  // alone.
  for (int index : {-2, -1}) {
    EXPECT_EQ(lua_objc_getid(state.L, index), view.get());
    lua_objc_setid(state.L, index, other.get());
    EXPECT_EQ(lua_objc_getid(state.L, index), other.get()) << index;
  }
  lua_pop(state.L, 1);
  lua_pushcfunction(state.L, lua_objc_release);
  // The copy refers to the same userdata, so releasing through it also empties the one left on the
  // stack.
  lua_pushvalue(state.L, -2);
  lua_call(state.L, 1, 0);
  EXPECT_EQ(lua_objc_getid(state.L, -1), nullptr);
  lua_pop(state.L, 1);
  // Members are those of the class carried now, right after the lookups of the one before.
  ASSERT_EQ(state.run("before = view.tag; view:step()"), "");
  lua_getglobal(state.L, "view");
  // The userdata is changed in place, so the global needs no new assignment. The string is a
  // temporary whose own reference ends with this statement, so the bridge has to hold one of its
  // own.
  lua_objc_setid(state.L, -1, NSString::stringWithUTF8String("four").get());
  lua_pop(state.L, 1);
  ASSERT_EQ(state.run("after = view:length()"), "");
  EXPECT_EQ(global("after"), "4");
}

TEST_F(LuaBridgeTest, IdentityWordsAreTheSameForTheSameValue) {
  // Equal strings count as one value even when one of them is built by concatenation. Tables are
  // told apart by identity, not content, and the two booleans have different words. Numbers and
  // nil have none.
  ASSERT_EQ(state.run("t = {}; same = t; other = {}; a = 'text'; b = 'te' .. 'xt'; yes = true; no = false; n = 5"), "");
  auto word = [&](const char* global) {
    lua_getglobal(state.L, global);
    const void* identity = lua_objc_topointer(state.L, -1);
    // The word is only compared, never read through, and the globals keep the tables and strings
    // alive after the pop.
    lua_pop(state.L, 1);
    return identity;
  };
  EXPECT_EQ(word("t"), word("same"));
  EXPECT_NE(word("t"), word("other"));
  EXPECT_EQ(word("a"), word("b"));
  EXPECT_NE(word("yes"), word("no"));
  EXPECT_NE(word("yes"), nullptr);
  EXPECT_EQ(word("n"), nullptr);
  EXPECT_EQ(word("undefined"), nullptr);
}

}  // namespace
