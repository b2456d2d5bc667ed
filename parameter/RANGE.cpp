/*
 * Stores a pair of signed 32-bit bounds as raw bytes and converts it to and from the text form
 * "(begin-end)". SetData goes through FromString and GetData through ToString. A filled value's
 * m_nLength is the size of the pair, not of its text.
 */
#include <netconnect/parameter/RANGE.h>

#include <string_view>

#include "parameter/decimal_readers.h"
#include "parameter/raw_bytes.h"
#include "parameter/text_forms.h"

using namespace netconnect::param;

namespace {

constexpr std::uint32_t kPairSize = sizeof(RangeType);

// A bound widened with its sign, then written unsigned: -1 becomes 2^64 - 1.
std::uint64_t Widened(std::int32_t bound) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(bound)); }

}  // namespace

int RANGE::TypeId() { return 5; }

std::string RANGE::ToString() {
  if (IsEmpty()) return {};
  const auto range = LoadRaw<RangeType>(m_byData);
  // Each bound needs its own area, because the first view still points into its area when the
  // second text is written.
  IntegerArea begin;
  IntegerArea end;
  const std::string_view beginText = IntegerText<10>(begin, Widened(range.nBegin));
  const std::string_view endText = IntegerText<10>(end, Widened(range.nEnd));
  std::string text;
  text.reserve(beginText.size() + endText.size() + 3);
  text += '(';
  text += beginText;
  text += '-';
  text += endText;
  text += ')';
  return text;
}

bool RANGE::FromString(const std::string& text) {
  const std::string_view whole(text);
  // Size arithmetic wraps on purpose: with no "-" (npos) the end text starts at 0
  // and takes L - 1 characters; a "-" first makes the begin count npos (the rest).
  const std::size_t dash = whole.find('-');
  // For "(1-5)" the dash is at 2: begin takes 1 character from 1, and end takes 5 - 2 - 2 = 1
  // character from 3. The first "-" always separates, so a negative begin must come in the
  // unsigned form that ToString writes.
  const std::string_view begin = whole.substr(1, dash - 1);  // throws std::out_of_range for ""
  const std::string_view end = whole.substr(dash + 1, whole.size() - dash - 2);
  StoreRaw(m_byData, RangeType{ReadBound(begin), ReadBound(end)});
  m_nLength = kPairSize;
  return true;
}

bool RANGE::SetData(const unsigned char* source, std::uint32_t /*length*/) {
  if (source == nullptr) return false;
  return FromString(std::string(reinterpret_cast<const char*>(source)));
}

bool RANGE::GetData(unsigned char* destination, std::uint32_t capacity) {
  // Capacity must cover the stored pair as well as the text, so a short text such as "(1-5)" can
  // be refused although it would fit.
  if (IsEmpty() || capacity < m_nLength) return false;
  return CopyText(ToString(), destination, capacity);
}

RANGE& RANGE::operator=(RangeType range) {
  StoreRaw(m_byData, range);
  m_nLength = kPairSize;
  return *this;
}

bool RANGE::operator==(RangeType range) {
  if (IsEmpty()) return false;
  const auto stored = LoadRaw<RangeType>(m_byData);
  return stored.nBegin == range.nBegin && stored.nEnd == range.nEnd;
}

// No emptiness test here: after Empty the zeroed buffer gives 0.
std::int32_t RANGE::GetRangeBegin() { return LoadRaw<RangeType>(m_byData).nBegin; }

std::int32_t RANGE::GetRangeEnd() { return LoadRaw<RangeType>(m_byData).nEnd; }
