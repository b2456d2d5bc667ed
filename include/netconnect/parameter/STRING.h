#pragma once
// STRING (type code 2): a text of up to 1023 bytes that is its own text form, kept
// at the start of the buffer and followed by a NUL; the bytes after it are zero.
// m_nLength is the number of bytes of the text.
//
// FromString refuses a text of more than 1023 bytes and keeps the value; otherwise
// it clears a value that is not empty with Empty, copies the text, writes a NUL after
// it and sets the length. An empty text makes the value empty. Quotes are kept as
// they are.
//
// SetData refuses a null source or more than 1023 bytes and keeps the value;
// otherwise it clears a value that is not empty, copies the bytes as they are (NULs
// included) and sets the length to their number. It writes no NUL: the zero bytes of
// the cleared buffer end the text. A source inside the value's own buffer is read
// after the clearing, so it yields zeros.
//
// ToString gives the stored text up to its first NUL; GetData copies all m_nLength
// bytes and a NUL, and needs a capacity of at least m_nLength + 1.

#include <netconnect/parameter/PARAMETER.h>

#include <cstdint>
#include <string>

class NETCONNECT_API STRING : public PARAMETER {
 public:
  // The longest text: it and its NUL fill the buffer.
  static constexpr std::uint32_t kMaxLength = kDataSize - 1;

  int TypeId() override;
  std::string ToString() override;
  bool FromString(const std::string& text) override;
  bool SetData(const unsigned char* source, std::uint32_t length) override;
  bool GetData(unsigned char* destination, std::uint32_t capacity) override;

  // FromString(text); a text that is refused leaves the value unchanged, with no sign.
  STRING& operator=(const std::string& text);
  // False when empty; otherwise whether text has exactly the bytes of the stored text
  // up to its first NUL.
  bool operator==(const std::string& text);
};
