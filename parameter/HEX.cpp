/*
 * Holds an unsigned 64-bit number read from and written as hexadecimal text. Only the number is
 * kept, so ToString and GetData build their lower-case text anew.
 */
#include <netconnect/parameter/HEX.h>
#include <netconnect/parameter/dsatutil_atoll.h>

#include "parameter/raw_bytes.h"
#include "parameter/text_forms.h"

using namespace netconnect::param;

int HEX::TypeId() { return 6; }

std::string HEX::ToString() {
  if (IsEmpty()) return {};
  IntegerArea area;
  return std::string(IntegerText<16>(area, GetNumValue()));
}

bool HEX::FromString(const std::string& text) {
  std::uint64_t value = 0;
  // Reading stops at the first character that is no hex digit: "0x1F" stores 0, while "001F"
  // stores 31 with length 4 and reads back as "1f".
  dsatutil_atoll(&value, reinterpret_cast<const unsigned char*>(text.c_str()), 16);
  StoreRaw(m_byData, value);
  m_nLength = TextLength(text.size());
  return true;
}

// The length is ignored, so source must end in a NUL.
bool HEX::SetData(const unsigned char* source, std::uint32_t /*length*/) {
  if (source == nullptr) return false;
  return FromString(std::string(reinterpret_cast<const char*>(source)));
}

bool HEX::GetData(unsigned char* destination, std::uint32_t capacity) {
  if (IsEmpty()) return false;
  IntegerArea area;
  return CopyText(IntegerText<16>(area, GetNumValue()), destination, capacity);
}

HEX& HEX::operator=(std::uint64_t value) {
  StoreRaw(m_byData, value);
  IntegerArea area;
  m_nLength = TextLength(IntegerText<16>(area, value).size());
  return *this;
}

// An empty value equals nothing, not even 0, although its conversion yields 0.
bool HEX::operator==(std::uint64_t value) { return !IsEmpty() && GetNumValue() == value; }

HEX::operator std::uint64_t() { return GetNumValue(); }
