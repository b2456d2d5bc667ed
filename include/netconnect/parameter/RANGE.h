#pragma once
// RANGE (type code 5): a RangeType (begin, then end, each signed 32-bit) kept at the
// start of the buffer, with the text form "(begin-end)". Whenever the value is set,
// by assignment or by FromString, m_nLength becomes 8, the size of the pair; it is
// never anything but 0 and 8.
//
// ToString writes "(", the begin, "-", the end and ")". Each bound is widened to 64
// bits with its sign and written as an unsigned decimal number, so -1 is written as
// "18446744073709551615".
//
// FromString, for a text of L characters with its first "-" at position P: the begin
// is read from the characters 1 to P - 1 (all from the second one on when there is no
// "-" or it comes first), the end from the characters P + 1 to L - 2 (none when the
// "-" is one of the last two; all but the last when there is no "-"). The first and
// the last character are dropped unread: they stand for the parentheses, and any
// character is accepted there. Since the first "-" separates the bounds, a negative
// begin cannot be read: "(-3-5)" is begin 0, end 3. Each bound is read as a signed
// decimal number (leading white space, an optional sign, digits up to the first other
// character; no digits give 0) taken modulo 2^32, so the 20-digit text of a negative
// bound reads back as that bound and every text form reads back to its pair. Every
// non-empty text is accepted; the empty text is refused with std::out_of_range (the
// error of taking a substring at position 1), and the value stays unchanged.
//
// SetData reads its source as a NUL-terminated text (the length is not used) and
// hands it to FromString, so an empty source text throws too; a null source fails.
//
// GetData fails when the value is empty or the capacity is below m_nLength (8).
// Otherwise it copies the whole text form, without a NUL, when it fits in the
// capacity, and fails, writing nothing, when it does not: like the other text-form
// classes, it never hands out a cut text (which a peer would read as another range),
// never writes past the capacity and never reads past the text.

#include <netconnect/parameter/PARAMETER.h>
#include <netconnect/parameter/RangeType.h>

#include <cstdint>
#include <string>

class NETCONNECT_API RANGE : public PARAMETER {
 public:
  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;

  // Stores begin and end and sets m_nLength to 8; the rest of the buffer stays.
  RANGE& operator=(RangeType range);
  // False when empty; otherwise whether begin and end are both equal.
  bool operator==(RangeType range);
  // The stored bounds, without an emptiness test: 0 for a value never set.
  std::int32_t GetRangeBegin();
  std::int32_t GetRangeEnd();
};
