bopbop_benchmark(entities_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/entities_bench.cpp LIBS scene)
