bopbop_benchmark(runloop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/runloop_bench.cpp LIBS platform_foundation)
