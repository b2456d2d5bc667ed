#pragma once
// REAL (type code 7): a double-precision value, stored at the start of the buffer,
// with a decimal text form in general floating-point notation (printf's "%g" in the
// C locale: exponential notation below 1e-4 or from the digit count on, trailing
// zeros dropped, "inf", "-inf", "nan", "-nan").
//
// m_nLength is the length of the last text the value was read from or written to,
// and also the number of significant digits of ToString:
//   - after FromString: the number of characters of the whole text given, so a
//     value read from "1.5" is shown with 3 significant digits;
//   - after assignment, and after every GetData on a value that is not empty: the
//     length of its 992-digit text, the value with 992 significant digits requested.
//     That text is exact: a double's decimal expansion has at most 767 significant
//     digits, and the general notation drops the trailing zeros.
//
// ToString asks for at most 992 significant digits, the most its 1000-byte work area
// holds. A value read from a text of more than 992 characters is therefore shown with
// 992 digits, which is its exact expansion, the same text more digits would give.
//
// FromString never fails. It reads as strtod does in the C locale, for decimal text:
// leading white space, an optional sign, digits with an optional point and an
// optional exponent, or "inf", "infinity", "nan" and "nan(...)" in any case; the
// reading ends at the first character that does not fit, and gives 0.0 when nothing
// fits. Overflow gives an infinity and underflow a zero, each with the text's sign.
// Hexadecimal floating text is not read ("0x1p3" is 0). The value counts as set
// whenever the text is not empty; the buffer is not cleared first.
//
// SetData reads its source as a NUL-terminated text (the length is not used) and
// hands it to FromString; a null source fails. GetData writes the 992-digit text
// without a NUL; it sets m_nLength to that text's length before it tests the
// capacity, so the length changes also when it then fails for lack of room.

#include <netconnect/parameter/PARAMETER.h>

#include <cstdint>
#include <string>
#include <type_traits>

class NETCONNECT_API REAL : public PARAMETER {
 public:
  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;

  // Stores value; m_nLength becomes the length of its 992-digit text.
  REAL& operator=(double value);
  // False when empty; otherwise exact equality: a NaN equals nothing, +0.0 == -0.0.
  bool operator==(double value);
  // Other arithmetic types compare as their conversion to double, so that
  // "value == 0" is not ambiguous beside the conversion below.
  template <typename A, std::enable_if_t<std::is_arithmetic_v<A>, int> = 0>
  bool operator==(A value) {
    return *this == static_cast<double>(value);
  }
  // The stored double, or 0.0 when the value is empty.
  double GetFloatValue();
  // GetFloatValue().
  operator double();
};
