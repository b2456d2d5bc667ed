#pragma once
// Reading a setting straight from CGlobalFunction, checking the buffer rule on the way.
#include <gtest/gtest.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/utf16_string.h>

#include <vector>

namespace netconnect::test {

constexpr unsigned short kUntouched = 0xBEEF;

// Sizes, then reads into a buffer of exactly that many units followed by a guard unit,
// which must stay untouched.
inline netconnect::Utf16String Stored(const netconnect::Utf16String& first, const netconnect::Utf16String& second) {
  const int n = CGlobalFunction::GetSetting(first.c_str(), second.c_str(), nullptr, 0);
  EXPECT_GE(n, 0);
  if (n <= 0) return {};
  std::vector<unsigned short> buffer(static_cast<std::size_t>(n) + 1, kUntouched);
  EXPECT_EQ(CGlobalFunction::GetSetting(first.c_str(), second.c_str(), buffer.data(), n), n);
  EXPECT_EQ(buffer.back(), kUntouched) << "wrote past the size it was given";
  return netconnect::Utf16String(buffer.data(), static_cast<std::size_t>(n));
}

inline bool Store(const netconnect::Utf16String& first, const netconnect::Utf16String& second,
                  const netconnect::Utf16String& value) {
  return CGlobalFunction::SetSetting(first.c_str(), second.c_str(), value.c_str());
}

}  // namespace netconnect::test
