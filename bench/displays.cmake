bopbop_benchmark(displays_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/displays_bench.cpp LIBS gameplay scene)
