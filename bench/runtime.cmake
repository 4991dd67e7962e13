bopbop_benchmark(runtime_dispatch_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_dispatch_bench.cpp
  LIBS platform_runtime)
