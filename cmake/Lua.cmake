# Lua 5.1.5 from Debian's source package (fetched by scripts/install-deps), built as a static
# library whose number type is single-precision float. Number output stays "%.14g".

set(BOPBOP_LUA_SOURCE_DIR "" CACHE PATH "Unpacked lua5.1 source package")
if(NOT BOPBOP_LUA_SOURCE_DIR AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../.lua-source-dir)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../.lua-source-dir BOPBOP_LUA_SOURCE_DIR LIMIT_COUNT 1)
endif()
if(NOT EXISTS "${BOPBOP_LUA_SOURCE_DIR}/src/lapi.c")
  message(FATAL_ERROR "Lua 5.1 source not found (run scripts/install-deps): '${BOPBOP_LUA_SOURCE_DIR}'")
endif()

# The sources are copied so that our luaconf.h sits beside lua.h, where its quoted include looks.
set(lua_dir ${CMAKE_BINARY_DIR}/lua5.1)
file(GLOB lua_sources ${BOPBOP_LUA_SOURCE_DIR}/src/*.c ${BOPBOP_LUA_SOURCE_DIR}/src/*.h)
list(FILTER lua_sources EXCLUDE REGEX "/(lstrlib\\.c|loslib\\.c|lmathlib\\.c|lbaselib\\.c|lauxlib\\.h|lapi\\.c|lua\\.h)$")  # written patched below
file(COPY ${lua_sources} DESTINATION ${lua_dir})

file(READ ${BOPBOP_LUA_SOURCE_DIR}/src/luaconf.h conf)
string(REPLACE "#define LUA_NUMBER_DOUBLE" "/* single-precision numbers */" conf "${conf}")
string(REGEX REPLACE "#define LUA_NUMBER[ \t]+double" "#define LUA_NUMBER\tfloat" conf "${conf}")
string(REPLACE "#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\"" conf "${conf}")
string(REPLACE "#define lua_str2number(s,p)\tstrtod((s), (p))"
               "#define lua_str2number(s,p)\t((lua_Number)strtod((s), (p)))" conf "${conf}")
# Number-to-integer casts saturate (NaN is 0): a plain cast of an out-of-range number is undefined,
# and any script (x = 3e9 as a table key, os.time{year = 2^31}) would reach one.
string(REPLACE "#define lua_number2int(i,d)\t((i)=(int)(d))"
               "#define lua_number2int(i,d)\t((i)=luai_saturatingint(d))" conf "${conf}")
string(REPLACE "#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))"
               "#define lua_number2integer(i,d)\t((i)=luai_saturatinginteger(d))" conf "${conf}")
string(APPEND conf [=[

#include <stdint.h>
static inline int luai_saturatingint(LUA_NUMBER d) {
  if (d != d) return 0;
  if (d <= (LUA_NUMBER)INT_MIN) return INT_MIN;
  if (d >= (LUA_NUMBER)INT_MAX) return INT_MAX;
  return (int)d;
}
static inline LUA_INTEGER luai_saturatinginteger(LUA_NUMBER d) {
  if (d != d) return 0;
  if (d <= (LUA_NUMBER)PTRDIFF_MIN) return PTRDIFF_MIN;
  if (d >= (LUA_NUMBER)PTRDIFF_MAX) return PTRDIFF_MAX;
  return (LUA_INTEGER)d;
}
]=])
# Each thread carries one pointer for the host beside it (the bridge's state, reached on every
# bridged call), copied into the threads it creates.
string(REPLACE "#define LUAI_EXTRASPACE\t\t0" "#define LUAI_EXTRASPACE\t\t16\n#define luai_hostslot(L)\t(((void **)(L))[-1])" conf "${conf}")
string(REPLACE "#define luai_userstateopen(L)\t\t((void)L)" "#define luai_userstateopen(L)\t\t(luai_hostslot(L) = NULL)" conf "${conf}")
string(REPLACE "#define luai_userstatethread(L,L1)\t((void)L)" "#define luai_userstatethread(L,L1)\t(luai_hostslot(L1) = luai_hostslot(L))" conf "${conf}")
foreach(expected "LUA_NUMBER\tfloat" "luai_saturatingint(d))" "luai_saturatinginteger(d))" "LUA_NUMBER_SCAN\t\t\"%f\"" "((lua_Number)strtod" "LUA_NUMBER_FMT\t\t\"%.14g\""
        "LUAI_EXTRASPACE\t\t16" "(luai_hostslot(L) = NULL)" "(luai_hostslot(L1) = luai_hostslot(L))")
  string(FIND "${conf}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "luaconf.h did not take the setting ${expected}")
  endif()
endforeach()
file(WRITE ${lua_dir}/luaconf.h.new "${conf}")
# Debian's patched luaconf.h names the multiarch folder for C modules from a generated header.
execute_process(COMMAND gcc -dumpmachine OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${lua_dir}/lua5.1-deb-multiarch.h "#define DEB_HOST_MULTIARCH \"${multiarch}\"\n")
file(COPY_FILE ${lua_dir}/luaconf.h.new ${lua_dir}/luaconf.h ONLY_IF_DIFFERENT)

# Patterns: Lua 5.1's matcher recurses once per pattern item without a limit (a long "a?a?..."
# overflows the C stack, even under pcall): past a depth of LUAI_MAXCCALLS it raises "pattern too
# complex". It also backtracks without end ("a*a*a*...b"), inside one C call where no count hook
# runs: the matcher counts its steps (calls and characters scanned) and runs the state's count
# hook every 1000 of them, so a pattern spends a restricted state's instruction budget like code
# does. Trusted states have no hook and match as before. string.format's integer conversions
# saturate as above.
macro(lua_edit from to)
  string(FIND "${unit_text}" "${from}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${unit} did not take the edit of '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" unit_text "${unit_text}")
endmacro()
macro(lua_unit_begin name)
  set(unit ${name})
  file(READ ${BOPBOP_LUA_SOURCE_DIR}/src/${unit} unit_text)
endmacro()
macro(lua_unit_end)
  file(WRITE ${lua_dir}/${unit}.new "${unit_text}")
  file(COPY_FILE ${lua_dir}/${unit}.new ${lua_dir}/${unit} ONLY_IF_DIFFERENT)
endmacro()

lua_unit_begin(lstrlib.c)
lua_edit("#include \"lualib.h\"" "#include \"lualib.h\"\n#include \"ldo.h\"\n#include \"lstate.h\"")
lua_edit("  int level;  /* total number of captures (finished or unfinished) */"
         "  int level;  /* total number of captures (finished or unfinished) */\n  int matchdepth;\n  unsigned long steps, hookAt;")
lua_edit("static const char *match (MatchState *ms, const char *s, const char *p) {\n  init:"
         "static const char *match_body (MatchState *ms, const char *s, const char *p);
static const char *match (MatchState *ms, const char *s, const char *p) {
  const char *r;
  if (ms->matchdepth-- == 0)
    luaL_error(ms->L, \"pattern too complex\");
  if (++ms->steps >= ms->hookAt) {
    ms->hookAt = ms->steps + 1000;
    if (ms->L->hookmask & LUA_MASKCOUNT) luaD_callhook(ms->L, LUA_HOOKCOUNT, -1);
  }
  r = match_body(ms, s, p);
  ms->matchdepth++;
  return r;
}
static const char *match_body (MatchState *ms, const char *s, const char *p) {\n  init:")
lua_edit("    i++;\n  /* keeps trying to match with the maximum repetitions */"
         "    i++;\n  ms->steps += i;\n  /* keeps trying to match with the maximum repetitions */")
lua_edit("ms.L = L;" "ms.L = L; ms.steps = 0; ms.hookAt = 1000;")
lua_edit("ms.level = 0;" "ms.level = 0; ms.matchdepth = LUAI_MAXCCALLS;")
lua_edit("(int)luaL_checknumber(L, arg)" "luai_saturatingint(luaL_checknumber(L, arg))")
lua_edit("(unsigned LUA_INTFRM_T)luaL_checknumber(L, arg)"
         "(unsigned LUA_INTFRM_T)luai_saturatinginteger(luaL_checknumber(L, arg))")
lua_edit("(LUA_INTFRM_T)luaL_checknumber(L, arg)" "(LUA_INTFRM_T)luai_saturatinginteger(luaL_checknumber(L, arg))")
lua_unit_end()

# Times and date fields: numbers become time_t saturating, and date fields stay where the
# library's offsets (year - 1900, month - 1) cannot overflow.
lua_unit_begin(loslib.c)
lua_edit("    res = (int)lua_tointeger(L, -1);"
         "    res = luai_saturatingint(lua_tonumber(L, -1));\n    if (res < -INT_MAX / 2) res = -INT_MAX / 2;\n    if (res > INT_MAX / 2) res = INT_MAX / 2;")
lua_edit("(time_t)luaL_checknumber" "(time_t)luai_checkinteger")
lua_edit("(time_t)(luaL_checknumber(L, 1))" "(time_t)luai_saturatinginteger(luaL_checknumber(L, 1))")
lua_edit("(time_t)(luaL_optnumber(L, 2, 0))" "(time_t)luai_saturatinginteger(luaL_optnumber(L, 2, 0))")
lua_edit("#include \"lualib.h\"" "#include \"lualib.h\"\n#define luai_checkinteger(L, n) luai_saturatinginteger(luaL_checknumber(L, n))")
lua_unit_end()

# math.random(m, n): the interval's width in numbers, not in an int that overflows.
lua_unit_begin(lmathlib.c)
lua_edit("floor(r*(u-l+1))+l" "floor(r*((lua_Number)u-(lua_Number)l+1))+l")
lua_unit_end()

# Integer arguments of the libraries saturate into an int, as numbers do (2^31 is INT_MAX,
# not INT_MIN, which string.rep would count down past).
lua_unit_begin(lauxlib.h)
lua_edit("#define luaL_checkint(L,n)\t((int)luaL_checkinteger(L, (n)))"
         "#define luaL_checkint(L,n)\t(luai_saturatingint(luaL_checknumber(L, (n))))")
lua_edit("#define luaL_optint(L,n,d)\t((int)luaL_optinteger(L, (n), (d)))"
         "#define luaL_optint(L,n,d)\t(luai_saturatingint(luaL_optnumber(L, (n), (lua_Number)(d))))")
lua_unit_end()

# unpack(t, i, j): the count in a wider integer than its ends.
lua_unit_begin(lbaselib.c)
lua_edit("  n = e - i + 1;  /* number of elements */"
         "  n = (lua_Integer)e - i + 1 > INT_MAX ? 0 : e - i + 1;  /* number of elements */")
lua_unit_end()

# lua_metatableaddress: which metatable a table or full userdata has, without pushing it. The
# bridge recognises its own metatables by identity on every bridged call.
lua_unit_begin(lua.h)
lua_edit("LUA_API int   (lua_getmetatable) (lua_State *L, int objindex);"
         "LUA_API int   (lua_getmetatable) (lua_State *L, int objindex);
LUA_API const void *(lua_metatableaddress) (lua_State *L, int objindex);")
lua_unit_end()
lua_unit_begin(lapi.c)
lua_edit("LUA_API int lua_getmetatable (lua_State *L, int objindex) {"
         "LUA_API const void *lua_metatableaddress (lua_State *L, int objindex) {
  const TValue *obj = index2adr(L, objindex);
  switch (ttype(obj)) {
    case LUA_TTABLE: return hvalue(obj)->metatable;
    case LUA_TUSERDATA: return uvalue(obj)->metatable;
    default: return NULL;
  }
}


LUA_API int lua_getmetatable (lua_State *L, int objindex) {")
lua_unit_end()

set(lua_lib_sources)
foreach(unit lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate
             lstring ltable ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib
             ltablib lstrlib loadlib linit)
  list(APPEND lua_lib_sources ${lua_dir}/${unit}.c)
endforeach()
add_library(lua51 STATIC ${lua_lib_sources})
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX LUA_USE_DLOPEN)
target_compile_options(lua51 PRIVATE -w)
# The engine is linked into libsongs only, and the bridge calls it a score of times per script
# call: protected symbols stay exported to the tests and benchmarks, while libsongs' own calls
# bind directly instead of through the procedure linkage table.
target_compile_options(lua51 PRIVATE -fvisibility=protected)
target_include_directories(lua51 SYSTEM PUBLIC ${lua_dir})
# The scripts' random numbers come from the game's seeded source (platform/foundation/GameRandom.h),
# not from the process's rand().
set_source_files_properties(${lua_dir}/lmathlib.c PROPERTIES
                            COMPILE_DEFINITIONS "rand=bopbop_game_rand;srand=bopbop_game_srand")
target_link_libraries(lua51 PUBLIC m dl platform_foundation)
