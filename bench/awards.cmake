bopbop_benchmark(awards_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/awards_bench.cpp LIBS songs)
