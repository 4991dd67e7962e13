#pragma once
// The object bridge between Lua 5.1 and the runtime: objects, classes and property lists crossing
// into scripts and back.
//
// Index: the state and its libraries / associations (objects carried by Lua values) / structure
// userdata / property lists / members (reading, calling, assigning) / yielding.
//
// An object reaches Lua as a full userdata whose own metatable names it ("__lua_objc_id") and
// routes "__index" and "__newindex" here; tables made from collections and basic values (strings,
// numbers, booleans) can carry an object too. Every function leaves the stack as it found it apart
// from what it is documented to push, and none raises into C++ frames.

#include <string_view>

#include "platform/runtime/NSObject.h"
#include "songs/LuaCore/LuaHeaders.h"
#include "songs/LuaCore/LuaTrust.h"

// ---- the state and its libraries ------------------------------------------------------------

// A new state with the standard libraries (as far as the trust allows), the "objc" library and
// the bridge metatables; null when the engine cannot make one. Close it with lua_close.
lua_State* lua_objc_init(LuaTrust trust);
// Opener of the "objc" library, registered under the name given as its argument.
int lua_objc_open(lua_State* L);
// objc.class(name): the class of that name as a bridged object, or nil.
int lua_objc_lookup_class(lua_State* L);
// "__index" of the globals: a global that does not exist names a class, or nothing.
int lua_global_index_lookup(lua_State* L);

// lua_pcall with the state's limits in force: every call into script code goes through here or
// lua_objc_resume.
int lua_objc_pcall(lua_State* L, int arguments, int results);

// ---- associations ---------------------------------------------------------------------------

// Pushes a new userdata carrying the object (nil for a null object).
void lua_objc_pushid(lua_State* L, NSObject* object);
// Makes the value at the index carry the object, which is retained as long as the value can
// still reach it; nil, NaN, functions and threads carry nothing.
void lua_objc_setid(lua_State* L, int index, NSObject* object);
// The object the value carries, or null; valid while the value lives. Only values the bridge made
// carry one: a script's own tables and metatables never do.
NSObject* lua_objc_getid(lua_State* L, int index);
// Whether the value carries an object.
bool lua_objc_isid(lua_State* L, int index);
// The carried object, held.
id lua_objc_toid(lua_State* L, int index);
// The value's identity word: the same for the same table, userdata, function, thread, text or
// truth value; null for nil and numbers. An identity only: it never points at an object.
const void* lua_objc_topointer(lua_State* L, int index);
// Sets the bridge's "__index", "__newindex" and, when asked, "__gc" in the value's metatable.
void lua_objc_configuremetatable(lua_State* L, int index, bool withGarbageCollection);
// "__gc": releases the carried object.
int lua_objc_release(lua_State* L);

// ---- structure userdata ---------------------------------------------------------------------

// Pushes a userdata holding a copy of the bytes, tagged with the structure's type encoding.
void lua_objc_pushstructure(lua_State* L, const void* bytes, size_t size, std::string_view encoding);
void lua_objc_associate_objc_type(lua_State* L, int index, std::string_view encoding);
// The tag of the userdata at the index, or null.
const char* lua_objc_associated_type(lua_State* L, int index);

// ---- property lists -------------------------------------------------------------------------

// Pushes nil, NSNull, numbers, strings, arrays (keys from 0, "n" the last index) and
// dictionaries as Lua values; false with nothing pushed for anything else.
bool lua_objc_pushpropertylist(lua_State* L, NSObject* object);
// The object made of the Lua value: NSNull for values that are not property lists (functions,
// userdata, threads, strings that are not UTF-8, tables nested past any sensible depth).
id lua_objc_topropertylist(lua_State* L, int index);

// ---- members ---------------------------------------------------------------------------------

// "__index": a declared property's value, an instance variable's value, or a callable.
int lua_objc_methodlookup(lua_State* L);
// Pushes the value of the object's declared property of that name; false (nothing pushed) when
// it has no usable one.
bool lua_objc_get_property(lua_State* L, NSObject* object, const char* name);
// The callable behind member names: upvalue 1 is the name, argument 1 the receiver.
int lua_objc_methodcall(lua_State* L);
// "__newindex": assigns a declared property.
int lua_objc_newindex(lua_State* L);

// ---- yielding ---------------------------------------------------------------------------------

// Asks the running coroutine to yield once the current bridged call returns (a request made
// outside a bridged call is dropped when the next call begins).
void lua_objc_yield(lua_State* L);
// Starts the function on top of the stack, or continues a suspended state, as a coroutine with
// no values; logs a run error. A state that is running already starts nothing (the function is
// popped). Answers lua_resume's status (LUA_YIELD while suspended).
int lua_objc_resume(lua_State* L);
