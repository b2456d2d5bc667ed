/*
 * Holds text in the value's buffer together with its length. GetData copies by m_nLength, while
 * ToString and the comparison stop at the first NUL, so bytes set with a NUL inside come back
 * whole only through GetData.
 */
#include <netconnect/parameter/STRING.h>

#include <cstring>
#include <string_view>

int STRING::TypeId() { return 2; }

namespace {

// Bounded by the buffer, so a buffer without a NUL cannot lead the read past it.
std::string_view StoredText(const unsigned char* data) {
  const char* text = reinterpret_cast<const char*>(data);
  return {text, ::strnlen(text, PARAMETER::kDataSize)};
}

}  // namespace

std::string STRING::ToString() {
  if (IsEmpty()) return {};
  return std::string(StoredText(m_byData));
}

bool STRING::FromString(const std::string& text) {
  // Refused before anything is cleared, so the old value survives. kMaxLength must leave room in
  // the buffer for the NUL written at text.size().
  if (text.size() > kMaxLength) return false;
  if (!IsEmpty()) Empty();
  std::memcpy(m_byData, text.data(), text.size());
  m_byData[text.size()] = 0;
  m_nLength = static_cast<std::uint32_t>(text.size());
  return true;
}

bool STRING::SetData(const unsigned char* source, std::uint32_t length) {
  if (source == nullptr || length > kMaxLength) return false;
  if (!IsEmpty()) Empty();
  // memmove: the source may lie in this very buffer.
  std::memmove(m_byData, source, length);
  m_nLength = length;
  return true;
}

bool STRING::GetData(unsigned char* destination, std::uint32_t capacity) {
  if (IsEmpty()) return false;
  // Room for the NUL is required: 5 characters need a capacity of 6. The sum is formed in 64 bits
  // so that it cannot wrap.
  if (std::uint64_t{capacity} < std::uint64_t{m_nLength} + 1) return false;
  std::memcpy(destination, m_byData, m_nLength);
  destination[m_nLength] = 0;
  return true;
}

STRING& STRING::operator=(const std::string& text) {
  // The result is dropped: assigning a text that is too long keeps the old value.
  FromString(text);
  return *this;
}

bool STRING::operator==(const std::string& text) {
  return !IsEmpty() && std::string_view(text) == StoredText(m_byData);
}
