bopbop_benchmark(lanes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lanes_bench.cpp LIBS gameplay scene)
