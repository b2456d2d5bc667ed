#pragma once
// netconnect-host running beside a test (watch, serve): its standard output read line by
// line as it comes, each read with a deadline; stopped with SIGINT when destroyed. The
// line reader serves any file descriptor (a socket to serve, too).
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace netconnect::test {

// Lines of a file descriptor, read as they come, each with a deadline.
class LineReader {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LineReader(int fd = -1) : m_fd(fd) {}
  // The next line holding `text` (the last may end with the stream instead of a newline),
  // or empty when none came before the deadline.
  std::string LineWith(const std::string& text, Clock::time_point deadline) {
    for (;;) {
      for (std::size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (line.find(text) != std::string::npos) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd fd{m_fd, POLLIN, 0};
      if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0) return {};
      char chunk[4096];
      const ssize_t n = read(m_fd, chunk, sizeof chunk);
      if (n <= 0) {
        const std::string rest = std::exchange(m_buffer, {});
        return rest.find(text) != std::string::npos ? rest : std::string();
      }
      m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

 protected:
  int m_fd;
  std::string m_buffer;
};

// The host's standard output as lines.
class HostStream : public LineReader {
 public:
  explicit HostStream(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      std::vector<char*> argv{const_cast<char*>(NC_TEST_HOST)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(NC_TEST_HOST, argv.data());
      _exit(127);
    }
    close(fds[1]);
    m_fd = fds[0];
  }
  ~HostStream() {
    if (m_pid > 0) {
      kill(m_pid, SIGINT);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

 private:
  pid_t m_pid = -1;
};

}  // namespace netconnect::test
