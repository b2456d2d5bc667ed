#pragma once
// dsatutil_atoll: reads an unsigned number in any base from a NUL-terminated text.
//
// Accepted input, exactly: the characters "0"-"9" (digit values 0-9), "A"-"F" and
// "a"-"f" (10-15), read from the first character on; the reading ends at the NUL or
// at the first other character. Each digit makes result = result * base + digit in
// unsigned 64-bit arithmetic that wraps modulo 2^64; there is no overflow test, and
// a digit's value is not compared with the base (base 10 reads "1A" as 20). Nothing
// is skipped and nothing else is understood: no white space, no sign, no "0x" prefix
// ("0x1F" reads as 0). The result is always stored, 0 when the first character ends
// the reading. A null text reads as the empty text; a null result pointer stores
// nothing.

#include <netconnect/export.h>

#include <cstdint>

NETCONNECT_API void dsatutil_atoll(std::uint64_t* result, const unsigned char* text, std::uint32_t base);
