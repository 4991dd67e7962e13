bopbop_benchmark(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_compile_definitions(startup_bench PRIVATE BOPBOP_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
