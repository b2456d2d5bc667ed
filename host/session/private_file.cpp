/*
 * Replaces a file in one step by way of a temporary one. The constructor creates that file and
 * keeps its descriptor, Commit fills, syncs, closes and renames it, and the destructor closes and
 * unlinks whatever m_fd and m_temporary still name. Commit gives the descriptor up, so it can
 * succeed only once per object.
 */
#include "host/session/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace netconnect::host {

namespace {

// Takes the reason from errno, so it belongs straight after the call that failed.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

PrivateFile::PrivateFile(std::string path) : m_path(std::move(path)) {
  std::error_code ec;
  // A rename onto a folder would fail only in Commit, after the work was done.
  if (std::filesystem::is_directory(m_path, ec)) {
    errno = EISDIR;
    Fail(m_path, "cannot be written");
  }
  std::vector<char> name(m_path.begin(), m_path.end());
  const std::string suffix = ".tmp-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  // mkstemp makes it 0600, and the rename keeps that.
  m_fd = mkostemp(name.data(), O_CLOEXEC);
  if (m_fd < 0) Fail(m_path, "cannot be written");
  m_temporary = name.data();
}

PrivateFile::~PrivateFile() {
  if (m_fd >= 0) close(m_fd);
  if (!m_temporary.empty()) unlink(m_temporary.c_str());
}

void PrivateFile::Commit(const std::string& text) {
  // write may take only part of the text, so each round goes on from `done`.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(m_fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(m_path, "cannot be written");
    done += static_cast<std::size_t>(n);
  }
  if (fsync(m_fd) != 0) Fail(m_path, "cannot be written");
  // Given up before close, so that the destructor does not close the same number again when close
  // fails.
  const int fd = std::exchange(m_fd, -1);
  if (close(fd) != 0) Fail(m_path, "cannot be written");
  if (rename(m_temporary.c_str(), m_path.c_str()) != 0) Fail(m_path, "cannot replace it");
  m_temporary.clear();
  // The rename itself lasts once the folder is synced too.
  const std::string folder = std::filesystem::path(m_path).parent_path().string();
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace netconnect::host
