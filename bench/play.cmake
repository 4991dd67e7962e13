bopbop_benchmark(play_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp LIBS app_play gameplay songs platform_ui)
target_compile_definitions(play_bench PRIVATE BOPBOP_RESOURCES="${BOPBOP_ROOT}/resources"
                                              BOPBOP_PROGRAM="$<TARGET_FILE:bopbop>")
add_dependencies(play_bench bopbop)
