#pragma once
// BINARY (type code 1): a byte string kept at the start of the buffer, whose text
// form is two upper-case hexadecimal digits per byte, high four bits first, with no
// separator and no prefix. m_nLength is the number of bytes.
//
// FromString refuses a text of odd length or of more than 2048 characters and keeps
// the value. Otherwise it clears a value that is not empty with Empty and reads each
// pair of characters as one byte ("0"-"9", "A"-"F", "a"-"f"). A pair with any other
// character fails and leaves the value empty, whatever it held, with its buffer
// zeroed again. An empty text makes the value empty and succeeds. Up to 1024 bytes.
//
// SetData refuses a null source or more than 1023 bytes and keeps the value;
// otherwise it clears a value that is not empty and copies the bytes. A source inside
// the value's own buffer is read after the clearing, so it yields zeros.
//
// GetData copies the m_nLength bytes with nothing after them; it fails when the value
// is empty or the capacity is smaller than m_nLength.

#include <netconnect/parameter/PARAMETER.h>

#include <cstddef>
#include <cstdint>
#include <string>

class NETCONNECT_API BINARY : public PARAMETER {
 public:
  // The most bytes SetData takes; FromString fills the whole buffer.
  static constexpr std::uint32_t kMaxSetDataLength = kDataSize - 1;
  static constexpr std::size_t kMaxTextLength = 2 * std::size_t{kDataSize};

  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;
};
