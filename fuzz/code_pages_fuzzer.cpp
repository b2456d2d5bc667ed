// The code-page conversions on arbitrary bytes and arbitrary UTF-16 units, through the
// common library and through the wrappers. Input: one byte choosing the selector (or,
// with the next four bytes, any selector at all), then the text.
#include <netconnect/contracts/common_library.h>
#include <netconnect/util/common_wrappers.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/parameter_fuzz.h"
#include "fuzz/utf16_units.h"

namespace {

using netconnect::Utf16String;

constexpr int kSelectors[] = {65001, 1252, 936, 932, 0};

using netconnect::fuzz::IsHigh;
using netconnect::fuzz::IsLow;

bool WellFormed(const Utf16String& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHigh(units[i])) {
      if (i + 1 >= units.size() || !IsLow(units[i + 1])) return false;
      ++i;
    } else if (IsLow(units[i])) {
      return false;
    }
  }
  return true;
}

// What the UTF-8 encoder keeps: pairs and other units as they are, lone surrogates as '?'.
Utf16String LoneSurrogatesAsQuestionMarks(const Utf16String& units) {
  return netconnect::fuzz::LoneSurrogatesAs(units, '?');
}

void CheckDecode(const std::string& text, int selector) {
  const int n = CGlobalFunction::MultiByteToWideChar(text.c_str(), nullptr, 0, selector);
  NC_FUZZ_CHECK(n >= 0);
  std::vector<unsigned short> buffer(static_cast<std::size_t>(n) + 1, 0xBEEF);
  NC_FUZZ_CHECK(CGlobalFunction::MultiByteToWideChar(text.c_str(), buffer.data(), n, selector) == n);
  NC_FUZZ_CHECK(buffer.back() == 0xBEEF);
  const Utf16String units = MyMultiByteToWideChar(text.c_str(), selector);
  NC_FUZZ_CHECK(units == Utf16String(buffer.data(), static_cast<std::size_t>(n)));
  NC_FUZZ_CHECK(WellFormed(units));

  // UTF-8 and the single-byte page map one to one: whatever decoded cleanly comes back.
  if ((selector == 65001 || selector == 1252) && units.find(0xFFFD) == Utf16String::npos) {
    NC_FUZZ_CHECK(MyWideCharToMultiByte(units.c_str(), selector) == text);
  }
}

void CheckEncode(const Utf16String& units, int selector) {
  const int n = CGlobalFunction::WideCharToMultiByte(units.c_str(), nullptr, 0, selector);
  NC_FUZZ_CHECK(n >= 0);
  std::vector<char> buffer(static_cast<std::size_t>(n) + 1, '\x5A');
  NC_FUZZ_CHECK(CGlobalFunction::WideCharToMultiByte(units.c_str(), buffer.data(), n, selector) == n);
  NC_FUZZ_CHECK(buffer.back() == '\x5A');
  const std::string bytes = MyWideCharToMultiByte(units.c_str(), selector);
  NC_FUZZ_CHECK(bytes == std::string(buffer.data(), static_cast<std::size_t>(n)));
  if (selector == 65001) {
    NC_FUZZ_CHECK(MyMultiByteToWideChar(bytes.c_str(), selector) == LoneSurrogatesAsQuestionMarks(units));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int selector = kSelectors[data[0] % 5];
  std::size_t skip = 1;
  if (data[0] >= 0xF0 && size >= 5) {
    std::uint32_t any = 0;
    std::memcpy(&any, data + 1, 4);
    selector = static_cast<int>(any);
    skip = 5;
  }
  data += skip;
  size -= skip;

  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDecode(text.c_str(), selector);

  Utf16String units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<unsigned short>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  CheckEncode(units, selector);
  return 0;
}
