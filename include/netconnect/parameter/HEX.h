#pragma once
// HEX (type code 6): an unsigned 64-bit integer, stored in machine byte order at the
// start of the buffer, with a hexadecimal text form in lower-case digits ("0"-"9",
// "a"-"f"; "0" for zero, at most 16 digits, no prefix and no leading zeros).
//
// m_nLength: after FromString the number of characters of the whole text given;
// after assignment the number of digits of the hexadecimal text.
//
// FromString never fails: it reads the text with dsatutil_atoll in base 16, so
// "FF" and "ff" are 255, "0x1F" is 0 (the reading ends at "x") and of more than 16
// digits only the last 16 count. Only the first eight bytes of the buffer and
// m_nLength change; an empty text leaves the value empty.
//
// SetData reads its source as a NUL-terminated text (the length is not used) and
// hands it to FromString; a null source fails. GetData writes the hexadecimal text
// without a NUL, failing when the value is empty or the text is longer than the
// capacity.

#include <netconnect/parameter/PARAMETER.h>

#include <concepts>
#include <cstdint>
#include <string>

class NETCONNECT_API HEX : public PARAMETER {
 public:
  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;

  // Stores value; the value is not empty afterwards, also for 0 (length 1).
  HEX& operator=(std::uint64_t value);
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
