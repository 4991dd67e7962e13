bopbop_benchmark(zip_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_bench.cpp LIBS songs)
