bopbop_benchmark(curves_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/curves_bench.cpp LIBS scene)
