#pragma once
// Runs the real netconnect-host binary and captures what it printed where, and how it ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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

// Every thread's stack of process `pid` and of each process it started, as gdb prints
// them; empty without gdb. Taken before a hung host is killed, so the hang names itself.
inline std::string StacksOf(pid_t pid) {
  std::vector<pid_t> pids{pid};
  const std::string self = std::to_string(pid);
  if (std::FILE* children = std::fopen(("/proc/" + self + "/task/" + self + "/children").c_str(), "r")) {
    for (pid_t child; std::fscanf(children, "%d", &child) == 1;) pids.push_back(child);
    std::fclose(children);
  }
  std::string stacks;
  for (const pid_t one : pids) {
    const std::string command = "gdb -p " + std::to_string(one) + " -batch -nx -ex 'thread apply all bt' 2>&1";
    if (std::FILE* gdb = popen(command.c_str(), "r")) {
      stacks += "--- process " + std::to_string(one) + " ---\n";
      char line[1024];
      while (std::fgets(line, sizeof line, gdb) != nullptr) stacks += line;
      pclose(gdb);
    }
  }
  return stacks;
}

// Waits for child `pid` to end until `limit` has passed; true once it was reaped, with
// its `status`, false if it still runs.
inline bool WaitWithin(pid_t pid, int& status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(2000);
  }
  return true;
}

// How long a host may run before it counts as hung: NETCONNECT_TEST_HOST_DEADLINE
// seconds, 180 unless set; well under ctest's limit for the whole program.
inline int HostDeadlineSeconds() {
  const char* set = std::getenv("NETCONNECT_TEST_HOST_DEADLINE");
  const int seconds = set != nullptr ? std::atoi(set) : 0;
  return seconds > 0 ? seconds : 180;
}

// `env` entries ("NAME=value") are added to the inherited environment. A host still
// running at the deadline is killed with every process it started; its result then
// says so in `err`, followed by the stacks of its threads.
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
    setpgid(0, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    ExecHost(binary, args, env);
  }
  int status = 0;
  std::string hung;
  const int limit = HostDeadlineSeconds();
  if (pid > 0 && !WaitWithin(pid, status, std::chrono::seconds(limit))) {
    hung =
        "\nthe host did not end within " + std::to_string(limit) + " s and was killed; its stacks:\n" + StacksOf(pid);
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(outFd);
  close(errFd);
  result.exitCode = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath) + hung;
  unlink(outPath);
  unlink(errPath);
  return result;
}

}  // namespace netconnect::test
