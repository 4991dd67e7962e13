bopbop_benchmark(renderer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer_bench.cpp LIBS scene)
