// VELK_strcpy: a copy that always leaves a NUL-terminated, zero-padded buffer.
#include <netconnect/util/string_helpers.h>

#include <cstring>

void VELK_strcpy(char* destination, const char* source, std::uint32_t size) {
  if (destination == nullptr || source == nullptr || size == 0) return;
  std::memset(destination, 0, size);
  // strnlen stops at the limit, so a source without a NUL in reach is never over-read.
  const std::size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
}
