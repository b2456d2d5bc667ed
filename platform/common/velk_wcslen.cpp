/*
 * Counts 16-bit units before the terminating zero; `text` must not be null.
 */
#include <netconnect/contracts/common_library.h>

std::uint32_t VELK_wcslen(const unsigned short* text) {
  std::uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}
