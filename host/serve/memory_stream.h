#pragma once
// A stdio stream in memory, so the host's Output can print an answer that is then sent
// over HTTP instead of to standard output.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace netconnect::host::serve {

class MemoryStream {
 public:
  MemoryStream() : m_file(open_memstream(&m_buffer, &m_size)) {}
  ~MemoryStream() {
    if (m_file != nullptr) std::fclose(m_file);
    std::free(m_buffer);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Null when there was no memory for it.
  std::FILE* File() const { return m_file; }
  // Everything written so far, without the line ends at its close.
  std::string Text() {
    if (m_file == nullptr) return {};
    std::fflush(m_file);
    std::string text(m_buffer, m_size);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  char* m_buffer = nullptr;
  std::size_t m_size = 0;
  std::FILE* m_file;
};

}  // namespace netconnect::host::serve
