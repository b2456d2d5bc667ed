#pragma once
// A file only its owner may read (mode 0600), written whole or not at all: the text goes
// to a temporary file beside it, which replaces the file only once it is complete and
// synced. Made before the text is known, so a destination that cannot be written is
// refused before any work is done for it.

#include <string>

namespace netconnect::host {

class PrivateFile {
 public:
  // Creates the temporary file beside `path`; throws std::runtime_error saying why not.
  explicit PrivateFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~PrivateFile();
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  // Writes `text`, syncs it and renames it over the path; throws std::runtime_error.
  void Commit(const std::string& text);

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_temporary;
  int m_fd = -1;
};

}  // namespace netconnect::host
