#pragma once
// The byte form of a scenario's records: numbers as variable-length integers (small
// ones, the common case, in one byte), texts as a length and their UTF-8 bytes. A loaded
// scenario holds its long arrays in this form, a few bytes a record instead of a struct
// with two std::string each, and builds each record when a sibling reads it.
//
// Contract: a Reader reads only bytes a Writer wrote, in the same order; it checks
// nothing, as those bytes never come from outside the process.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace netconnect::sim::packed {

using Bytes = std::vector<unsigned char>;

class Writer {
 public:
  explicit Writer(Bytes& out) : m_out(out) {}

  void Byte(unsigned char value) { m_out.push_back(value); }
  void Unsigned(std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) m_out.push_back(static_cast<unsigned char>(value | 0x80));
    m_out.push_back(static_cast<unsigned char>(value));
  }
  // Zig-zag first, so that small negative numbers stay short too.
  void Int(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    Unsigned((bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u));
  }
  void Text(std::string_view text) {
    Unsigned(text.size());
    m_out.insert(m_out.end(), text.begin(), text.end());
  }
  void Raw(const unsigned char* data, std::size_t size) { m_out.insert(m_out.end(), data, data + size); }

 private:
  Bytes& m_out;
};

class Reader {
 public:
  explicit Reader(const unsigned char* at) : m_at(at) {}

  const unsigned char* At() const { return m_at; }
  unsigned char Byte() { return *m_at++; }
  std::uint64_t Unsigned() {
    if (*m_at < 0x80) return *m_at++;  // the common case: one byte
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char byte = *m_at++;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }
  int Int() {
    const auto bits = static_cast<std::uint32_t>(Unsigned());
    return static_cast<int>((bits >> 1) ^ (0u - (bits & 1u)));
  }
  std::string_view Text() {
    const auto size = static_cast<std::size_t>(Unsigned());
    const std::string_view text(reinterpret_cast<const char*>(m_at), size);
    m_at += size;
    return text;
  }
  // Skips `size` bytes and answers where they began.
  const unsigned char* Skip(std::size_t size) {
    const unsigned char* begin = m_at;
    m_at += size;
    return begin;
  }

 private:
  const unsigned char* m_at;
};

}  // namespace netconnect::sim::packed
