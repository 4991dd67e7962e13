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
file(COPY ${lua_sources} DESTINATION ${lua_dir})

file(READ ${BOPBOP_LUA_SOURCE_DIR}/src/luaconf.h conf)
string(REPLACE "#define LUA_NUMBER_DOUBLE" "/* single-precision numbers */" conf "${conf}")
string(REGEX REPLACE "#define LUA_NUMBER[ \t]+double" "#define LUA_NUMBER\tfloat" conf "${conf}")
string(REPLACE "#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\"" conf "${conf}")
string(REPLACE "#define lua_str2number(s,p)\tstrtod((s), (p))"
               "#define lua_str2number(s,p)\t((lua_Number)strtod((s), (p)))" conf "${conf}")
foreach(expected "LUA_NUMBER\tfloat" "LUA_NUMBER_SCAN\t\t\"%f\"" "((lua_Number)strtod" "LUA_NUMBER_FMT\t\t\"%.14g\"")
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

set(lua_lib_sources)
foreach(unit lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate
             lstring ltable ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib
             ltablib lstrlib loadlib linit)
  list(APPEND lua_lib_sources ${lua_dir}/${unit}.c)
endforeach()
add_library(lua51 STATIC ${lua_lib_sources})
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX LUA_USE_DLOPEN)
target_compile_options(lua51 PRIVATE -w)
target_include_directories(lua51 SYSTEM PUBLIC ${lua_dir})
# The scripts' random numbers come from the game's seeded source (platform/foundation/GameRandom.h),
# not from the process's rand().
set_source_files_properties(${lua_dir}/lmathlib.c PROPERTIES
                            COMPILE_DEFINITIONS "rand=bopbop_game_rand;srand=bopbop_game_srand")
target_link_libraries(lua51 PUBLIC m dl platform_foundation)
