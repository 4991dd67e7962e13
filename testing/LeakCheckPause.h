#pragma once
// For sanitizer builds: allocations made while a LeakCheckPause lives are not reported as leaks.
// Only for what outside libraries keep past their shutdown (Mesa's drivers, which SDL unloads so
// that their stacks can no longer be named); nothing of ours belongs under one.

#include "platform/runtime/AddressSanitizer.h"

#if defined(BOPBOP_ASAN) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};
#else
struct LeakCheckPause {};
#endif
