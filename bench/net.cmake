if(TARGET platform_net)
  bopbop_benchmark(net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp
                   LIBS net platform_net platform_foundation PkgConfig::HTTPLIB Threads::Threads)
endif()
