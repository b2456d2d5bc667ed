#pragma once
// Helpers shared by the parameter tests: a look at the protected storage, and the
// GetData capacity check every class gets.

#include <gtest/gtest.h>
#include <netconnect/parameter/PARAMETER.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netconnect::test {

// Reaches the protected members through a subclass that adds nothing.
template <typename T>
struct Probe : T {
  using T::operator=;
  std::uint32_t& Length() { return this->m_nLength; }
  unsigned char* Data() { return this->m_byData; }
  std::ptrdiff_t LengthOffset() const { return OffsetOf(&this->m_nLength); }
  std::ptrdiff_t DataOffset() const { return OffsetOf(this->m_byData); }
  static constexpr std::size_t kDataBytes = sizeof(Probe::m_byData);

 private:
  std::ptrdiff_t OffsetOf(const void* member) const {
    return static_cast<const unsigned char*>(member) -
           reinterpret_cast<const unsigned char*>(static_cast<const PARAMETER*>(this));
  }
};

inline std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

inline std::vector<unsigned char> ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

// GetData with the smallest capacity it accepts writes exactly `written` and not a
// byte more; with one byte less it fails and writes nothing.
inline void ExpectGetDataAtCapacity(PARAMETER& value, std::string_view written, std::uint32_t smallest) {
  constexpr unsigned char kUntouched = 0xA5;
  std::vector<unsigned char> buffer(PARAMETER::kDataSize + 16, kUntouched);
  ASSERT_TRUE(value.GetData(buffer.data(), smallest)) << "capacity " << smallest;
  EXPECT_EQ(Bytes(buffer.data(), written.size()), written);
  for (std::size_t i = written.size(); i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], kUntouched) << "GetData wrote past its data at byte " << i;
  }
  if (smallest == 0) return;
  std::vector<unsigned char> shortBuffer(PARAMETER::kDataSize + 16, kUntouched);
  EXPECT_FALSE(value.GetData(shortBuffer.data(), smallest - 1)) << "capacity " << smallest - 1;
  for (std::size_t i = 0; i < shortBuffer.size(); ++i) {
    ASSERT_EQ(shortBuffer[i], kUntouched) << "a refused GetData wrote byte " << i;
  }
}

// An empty value refuses GetData at every capacity and writes nothing.
inline void ExpectGetDataRefused(PARAMETER& value) {
  std::vector<unsigned char> buffer(PARAMETER::kDataSize + 16, 0xA5);
  EXPECT_FALSE(value.GetData(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
  for (unsigned char b : buffer) ASSERT_EQ(b, 0xA5);
}

}  // namespace netconnect::test
