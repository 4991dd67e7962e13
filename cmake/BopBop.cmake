# Helpers shared by every folder's CMakeLists.txt.
#
# bopbop_library(NAME LIBS ...) makes one shared library of the folder's sources (recursively,
# tests excluded) and one test program of its *_test.cpp files. Libraries link with -z defs, so a
# folder that calls into a folder it does not list fails to link: that keeps the layering honest.

set(BOPBOP_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
add_link_options(-Wl,--no-as-needed)
# At start each symbol lookup walks the loaded libraries in order until one defines the symbol;
# most end in libstdc++ or libc, which the default order puts behind all of ours and theirs. A
# program names them first, so those walks are short. Nothing is defined both there and in our
# libraries but identical template instances, so no binding changes. The sanitizers' runtime
# must come first, so their builds keep the default order.
if(NOT BOPBOP_SANITIZE)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:-lstdc++,-lm,-lc>")
endif()
if(BOPBOP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BOPBOP_FUZZ needs clang (scripts/fuzz configures it)")
  endif()
  set(BOPBOP_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# float-cast-overflow is not part of g++'s "undefined": out-of-range float-to-integer casts are
# what hostile numbers (charts, scripts) reach first.
if(BOPBOP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

function(bopbop_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${BOPBOP_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(NOT BOPBOP_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_LIBS} GTest::gmock GTest::gtest_main)
    if(BOPBOP_SANITIZE)
      target_sources(${name}_tests PRIVATE ${BOPBOP_ROOT}/cmake/LeakSuppressions.cpp)
    endif()
    if(TARGET bopbop_testing)
      target_link_libraries(${name}_tests PRIVATE bopbop_testing)
    endif()
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "BOPBOP_SOURCE_DIR=${BOPBOP_ROOT};BOPBOP_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endfunction()

include(GoogleTest)
