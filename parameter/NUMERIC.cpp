/*
 * Holds an unsigned 64-bit number read from and written as decimal text. SetData goes through
 * FromString, and the output text is rebuilt from the number, so leading zeros and signs are not
 * preserved.
 */
#include <netconnect/parameter/NUMERIC.h>

#include "parameter/decimal_readers.h"
#include "parameter/raw_bytes.h"
#include "parameter/text_forms.h"

using namespace netconnect::param;

int NUMERIC::TypeId() { return 3; }

std::string NUMERIC::ToString() {
  if (IsEmpty()) return {};
  IntegerArea area;
  return std::string(IntegerText<10>(area, GetNumValue()));
}

bool NUMERIC::FromString(const std::string& text) {
  StoreRaw(m_byData, ReadUnsignedDecimal(text));
  // Counts the characters given, not the digits written back: "007" has length 3 but reads back as
  // "7". Only "" leaves the value empty; "abc" is a non-empty 0.
  m_nLength = TextLength(text.size());
  return true;
}

bool NUMERIC::SetData(const unsigned char* source, std::uint32_t /*length*/) {
  if (source == nullptr) return false;
  return FromString(std::string(reinterpret_cast<const char*>(source)));
}

// Writes no NUL, and capacity is tested against the rebuilt text, not m_nLength.
bool NUMERIC::GetData(unsigned char* destination, std::uint32_t capacity) {
  if (IsEmpty()) return false;
  IntegerArea area;
  return CopyText(IntegerText<10>(area, GetNumValue()), destination, capacity);
}

NUMERIC& NUMERIC::operator=(std::uint64_t value) {
  StoreRaw(m_byData, value);
  IntegerArea area;
  m_nLength = TextLength(IntegerText<10>(area, value).size());
  return *this;
}

bool NUMERIC::operator==(std::uint64_t value) { return !IsEmpty() && GetNumValue() == value; }

NUMERIC::operator std::uint64_t() { return GetNumValue(); }
