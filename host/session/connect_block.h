#pragma once
// The block Connect receives: a user's text (UTF-8, as the command line and the page hand
// it over) in the format a back-end reads, UTF-8 bytes or UTF-16 units, NUL-terminated and
// padded with zeros to the length the back-end may read whatever the text.

#include <cstddef>
#include <string>
#include <vector>

namespace netconnect::host {

class ConnectBlock {
 public:
  // `format` is a NetConnectBlockFormat; at least `capacity` + 1 units long.
  ConnectBlock(const std::string& text, int format, std::size_t capacity);

  // The block, alive as long as the object; the last unit is a NUL.
  void* Data() { return m_units.empty() ? static_cast<void*>(m_bytes.data()) : m_units.data(); }
  // The block's size in bytes, NUL and padding included.
  std::size_t Bytes() const { return m_units.empty() ? m_bytes.size() : m_units.size() * sizeof(unsigned short); }
  // The units the text itself takes, NUL and padding not counted.
  std::size_t TextUnits() const { return m_textUnits; }
  // What a unit of `format` is called in messages: "bytes" or "UTF-16 units".
  static const char* UnitName(int format);

 private:
  std::size_t m_textUnits = 0;
  std::string m_bytes;                  // a UTF-8 block
  std::vector<unsigned short> m_units;  // a UTF-16 block
};

}  // namespace netconnect::host
