bopbop_benchmark(setup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_bench.cpp LIBS songs scene platform_gl)
target_compile_definitions(setup_bench PRIVATE BOPBOP_RESOURCES="${BOPBOP_ROOT}/resources")
