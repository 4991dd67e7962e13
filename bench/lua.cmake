# The script bridge: a bridged method call against a plain Lua C function.
bopbop_benchmark(lua_bridge_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lua_bridge_bench.cpp
                 LIBS songs platform_foundation platform_runtime lua51)
