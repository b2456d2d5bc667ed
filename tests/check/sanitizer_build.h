#pragma once
// Whether this test was built with AddressSanitizer, like the host it drives: its leak
// checker alone counts what Release leaves behind, and it turns a SIGSEGV into exit code 1.

namespace netconnect::test {
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
}  // namespace netconnect::test
