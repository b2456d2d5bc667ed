#include <netconnect/parameter/BINARY.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "parameter/hex_digit.h"

using netconnect::param::HexDigitValue;
using netconnect::param::kNotHexDigit;

int BINARY::TypeId() { return 1; }

namespace {

// Both upper-case digits of every byte value: one load and one two-byte store a byte.
constexpr auto kDigitPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t b = 0; b < pairs.size(); ++b) pairs[b] = {kDigits[b >> 4], kDigits[b & 0x0F]};
  return pairs;
}();

}  // namespace

std::string BINARY::ToString() {
  if (IsEmpty()) return {};
  const std::size_t count = m_nLength;
  std::string text(2 * count, '\0');
  // Local pointers: stores through the string's buffer could alias the members, which
  // made the compiler reload them for every byte.
  const unsigned char* in = m_byData;
  char* out = text.data();
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, kDigitPairs[in[i]].data(), 2);
  return text;
}

bool BINARY::FromString(const std::string& text) {
  if (text.size() % 2 != 0 || text.size() > kMaxTextLength) return false;
  if (!IsEmpty()) Empty();
  const std::size_t count = text.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t high = HexDigitValue(text[2 * i]);
    const std::uint8_t low = HexDigitValue(text[2 * i + 1]);
    if (high == kNotHexDigit || low == kNotHexDigit) {
      // Zero what this call wrote: an empty value keeps a zeroed buffer, on which a
      // later SetData relies when it copies without clearing.
      std::memset(m_byData, 0, i);
      return false;
    }
    m_byData[i] = static_cast<unsigned char>(high << 4 | low);
  }
  m_nLength = static_cast<std::uint32_t>(count);
  return true;
}

bool BINARY::SetData(const unsigned char* source, std::uint32_t length) {
  if (source == nullptr || length > kMaxSetDataLength) return false;
  if (!IsEmpty()) Empty();
  // memmove: the source may lie in this very buffer.
  std::memmove(m_byData, source, length);
  m_nLength = length;
  return true;
}

bool BINARY::GetData(unsigned char* destination, std::uint32_t capacity) {
  if (IsEmpty() || m_nLength > capacity) return false;
  std::memcpy(destination, m_byData, m_nLength);
  return true;
}
