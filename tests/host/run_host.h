#pragma once
// Runs the real netconnect-host binary and captures what it printed where, and how it ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace netconnect::test {

struct HostResult {
  int exitCode = -1;  // -1: it did not exit normally (a crash, a signal)
  std::string out;
  std::string err;
  // Standard output split into lines.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(out.substr(start, end - start));
    }
    return lines;
  }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// In the child after fork: `env` entries ("NAME=value") added to the inherited
// environment, then the binary in place of the child; never returns.
[[noreturn]] inline void ExecHost(const std::string& binary, const std::vector<std::string>& args,
                                  const std::vector<std::string>& env) {
  for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

// `env` entries ("NAME=value") are added to the inherited environment.
inline HostResult RunHost(const std::string& binary, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}) {
  char outPath[] = "/tmp/nchost-out-XXXXXX";
  char errPath[] = "/tmp/nchost-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  HostResult result;
  if (outFd < 0 || errFd < 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    ExecHost(binary, args, env);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  result.exitCode = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  unlink(outPath);
  unlink(errPath);
  return result;
}

}  // namespace netconnect::test
