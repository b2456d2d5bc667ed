#pragma once
// NUMERIC (type code 3): an unsigned 64-bit integer, stored in machine byte order at
// the start of the buffer, with an unsigned decimal text form ("0" for zero, at most
// 20 digits, no sign and no leading zeros).
//
// m_nLength: after FromString the number of characters of the whole text given,
// however many the reading used; after assignment the number of digits of the
// decimal text.
//
// FromString never fails. It skips leading white space (space, \t, \n, \v, \f, \r),
// takes an optional "+" or "-", then decimal digits up to the first other character;
// no digits give 0. A negative number is stored as its two's complement ("-1" is
// 2^64 - 1). Beyond the signed 64-bit range the reading is that of strtoull: a
// magnitude up to 2^64 - 1 is exact, so every text form reads back to its value
// ("18446744073709551615" is 2^64 - 1, "-9223372036854775809" is 2^63 - 1), and a
// magnitude above 2^64 - 1 gives 2^64 - 1 whatever its sign. Only the first eight
// bytes of the buffer and m_nLength change; an empty text leaves the value empty.
//
// SetData reads its source as a NUL-terminated text (the length is not used) and
// hands it to FromString; a null source fails. GetData writes the decimal text
// without a NUL, failing when the value is empty or the text is longer than the
// capacity.

#include <netconnect/parameter/PARAMETER.h>

#include <concepts>
#include <cstdint>
#include <string>

class NETCONNECT_API NUMERIC : public PARAMETER {
 public:
  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;

  // Stores value; the value is not empty afterwards, also for 0 (length 1).
  NUMERIC& operator=(std::uint64_t value);
  // False when empty; otherwise whether all 64 bits equal value.
  bool operator==(std::uint64_t value);
  // Other integer types compare as their unsigned 64-bit conversion, so that
  // "value == 0" is not ambiguous beside the conversion below (a std::uint64_t
  // argument takes the exported overload above).
  template <std::integral I>
  bool operator==(I value) {
    return *this == static_cast<std::uint64_t>(value);
  }
  // GetNumValue(): 0 when empty.
  operator std::uint64_t();
};
