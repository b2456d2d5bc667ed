/*
 * Base storage of the typed values: a zero m_nLength alone marks a value as empty, and GetNumValue
 * then returns 0 without reading the buffer.
 */
#include <netconnect/parameter/PARAMETER.h>

#include <cstring>

bool PARAMETER::IsEmpty() { return m_nLength == 0; }

void PARAMETER::Empty() {
  m_nLength = 0;
  std::memset(m_byData, 0, sizeof m_byData);
}

std::uint32_t PARAMETER::GetLength() { return m_nLength; }

std::uint64_t PARAMETER::GetNumValue() {
  if (IsEmpty()) return 0;
  std::uint64_t value = 0;
  std::memcpy(&value, m_byData, sizeof value);
  return value;
}

const unsigned char* PARAMETER::GetRawData() const { return m_byData; }
