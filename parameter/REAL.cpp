/*
 * Holds a double whose m_nLength serves two ends: it is the length of a text form and also the
 * number of significant digits ToString asks for. Setting or reading the value in another way can
 * therefore change what ToString returns.
 */
#include <netconnect/parameter/REAL.h>

#include <algorithm>

#include "parameter/decimal_readers.h"
#include "parameter/raw_bytes.h"
#include "parameter/text_forms.h"

using namespace netconnect::param;

int REAL::TypeId() { return 7; }

std::string REAL::ToString() {
  if (IsEmpty()) return {};
  // The work area holds 992 digits; more would not change the (exact) text anyway.
  const auto digits = static_cast<int>(std::min<std::uint32_t>(m_nLength, kRealTextDigits));
  RealArea area;
  return std::string(RealText(area, LoadRaw<double>(m_byData), digits));
}

bool REAL::FromString(const std::string& text) {
  StoreRaw(m_byData, ReadReal(text));
  // "1e5" gives length 3, so ToString writes 100000 with three significant digits, as "1e+05".
  m_nLength = TextLength(text.size());
  return true;
}

bool REAL::SetData(const unsigned char* source, std::uint32_t /*length*/) {
  if (source == nullptr) return false;
  return FromString(std::string(reinterpret_cast<const char*>(source)));
}

// Changes the value's length, even when the copy fails. After FromString("0.1") ToString gives
// "0.1"; after a GetData it gives the double's full expansion, 0.1000000000000000055 and so on.
bool REAL::GetData(unsigned char* destination, std::uint32_t capacity) {
  if (IsEmpty()) return false;
  RealArea area;
  const auto text = RealText(area, LoadRaw<double>(m_byData), kRealTextDigits);
  // Set before the capacity test: GetLength then tells how long the text is.
  m_nLength = TextLength(text.size());
  return CopyText(text, destination, capacity);
}

REAL& REAL::operator=(double value) {
  StoreRaw(m_byData, value);
  RealArea area;
  m_nLength = TextLength(RealText(area, value, kRealTextDigits).size());
  return *this;
}

// Exact comparison: a stored NaN equals nothing, nor does an empty value.
bool REAL::operator==(double value) { return !IsEmpty() && LoadRaw<double>(m_byData) == value; }

double REAL::GetFloatValue() { return IsEmpty() ? 0.0 : LoadRaw<double>(m_byData); }

REAL::operator double() { return GetFloatValue(); }
