#include "host/session/connect_block.h"

#include <netconnect/contracts/backend_descriptor.h>
#include <netconnect/utf16_string.h>

#include <algorithm>

namespace netconnect::host {

// Then the NUL, and zeros up to the length the back-end may read.
ConnectBlock::ConnectBlock(const std::string& text, int format, std::size_t capacity) {
  if (format == NETCONNECT_BLOCK_UTF16) {
    const Utf16String wide = FromUtf8(text);
    m_units.assign(wide.begin(), wide.end());
    m_textUnits = m_units.size();
    m_units.resize(std::max(m_textUnits, capacity) + 1, 0);
  } else {
    m_bytes = text;
    m_textUnits = m_bytes.size();
    m_bytes.resize(std::max(m_textUnits, capacity) + 1, '\0');
  }
}

const char* ConnectBlock::UnitName(int format) { return format == NETCONNECT_BLOCK_UTF16 ? "UTF-16 units" : "bytes"; }

}  // namespace netconnect::host
