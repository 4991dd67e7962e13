bopbop_benchmark(midi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_bench.cpp LIBS songs bopbop_testing)
