// VTQ_ASAN: defined when the tests are built with AddressSanitizer, whose allocator and address
// space replace the C library's.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTQ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VTQ_ASAN)
#define VTQ_ASAN 1
#endif
