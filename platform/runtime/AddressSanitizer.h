#pragma once
// BOPBOP_ASAN is defined in AddressSanitizer builds. g++ says so with __SANITIZE_ADDRESS__, clang
// only through __has_feature.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOPBOP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(BOPBOP_ASAN)
#define BOPBOP_ASAN 1
#endif
