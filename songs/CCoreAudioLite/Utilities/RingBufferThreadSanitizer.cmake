# ring_buffer_tsan_tests: the ring buffer and its two-thread test built alone with
# ThreadSanitizer, which cannot share a program with AddressSanitizer or with uninstrumented
# code that shares memory across threads. On by default (BOPBOP_TSAN); absent from sanitizer builds.
option(BOPBOP_TSAN "Build and run the ring buffer's thread test under ThreadSanitizer" ON)
if(BOPBOP_TSAN AND NOT BOPBOP_SANITIZE)
  find_package(Threads REQUIRED)
  add_executable(ring_buffer_tsan_tests
    ${CMAKE_CURRENT_LIST_DIR}/CRingBuffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRingBufferThreads_test.cpp)
  target_include_directories(ring_buffer_tsan_tests PRIVATE ${BOPBOP_ROOT})
  target_compile_options(ring_buffer_tsan_tests PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(ring_buffer_tsan_tests PRIVATE -fsanitize=thread)
  target_link_libraries(ring_buffer_tsan_tests PRIVATE GTest::gtest_main Threads::Threads)
  add_test(NAME RingBufferThreadsUnderThreadSanitizer COMMAND ring_buffer_tsan_tests)
  set_tests_properties(RingBufferThreadsUnderThreadSanitizer PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
