bopbop_benchmark(gameview_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gameview_bench.cpp LIBS gameplay songs scene platform_ui)
target_compile_definitions(gameview_bench PRIVATE BOPBOP_RESOURCES="${BOPBOP_ROOT}/resources")
