bopbop_benchmark(ui_compositor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_compositor_bench.cpp LIBS platform_ui)
bopbop_benchmark(ui_table_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_table_bench.cpp LIBS platform_ui)
