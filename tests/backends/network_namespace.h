#pragma once
// Runs a test body in a forked child inside a network namespace of its own, holding a
// veth pair v0/v1 (both down) made through netlink. Nothing outside that namespace is
// touched. The child's assertions are GoogleTest's (they print as they fail); its exit
// tells the parent whether any failed. A machine that refuses namespaces skips the test.
//
//   TEST(Suite, Name) { NC_IN_NETWORK_NAMESPACE({ ... EXPECT_...; }); }

#include <gtest/gtest.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/link/veth.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace netconnect::test {

constexpr int kNamespaceRefused = 77;

// A veth pair in the current namespace; false when netlink refuses it.
inline bool AddVethPair(const char* name, const char* peer) {
  nl_sock* sock = nl_socket_alloc();
  if (sock == nullptr) return false;
  bool ok = nl_connect(sock, NETLINK_ROUTE) == 0 && rtnl_link_veth_add(sock, name, peer, getpid()) == 0;
  nl_socket_free(sock);
  return ok;
}

// Sets a link up or down, or deletes it, with iproute2 as a user would.
inline int Ip(const std::string& args) { return std::system(("ip " + args + " >/dev/null 2>&1").c_str()); }

enum class NamespaceRun { Passed, Failed, Refused, TimedOut };

inline NamespaceRun RunInNetworkNamespace(const std::function<void()>& body, std::string& reason,
                                          std::chrono::seconds limit = std::chrono::seconds(60)) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    reason = "pipe failed";
    return NamespaceRun::Failed;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    if (unshare(CLONE_NEWNET) != 0) {
      const std::string why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
      (void)!write(pipeFds[1], why.data(), why.size());
      _exit(kNamespaceRefused);
    }
    if (!AddVethPair("v0", "v1")) {
      const std::string why = "no veth pair could be made in the new namespace";
      (void)!write(pipeFds[1], why.data(), why.size());
      _exit(kNamespaceRefused);
    }
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    reason = "fork failed";
    return NamespaceRun::Failed;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(pipeFds[0]);
      return NamespaceRun::TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  char buffer[256] = {};
  const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  if (n > 0) reason.assign(buffer, static_cast<std::size_t>(n));
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNamespaceRefused) return NamespaceRun::Refused;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return NamespaceRun::Passed;
  reason = WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status)) : "assertions failed";
  return NamespaceRun::Failed;
}

}  // namespace netconnect::test

#define NC_IN_NETWORK_NAMESPACE(...)                                                           \
  do {                                                                                         \
    std::string ncReason;                                                                      \
    switch (::netconnect::test::RunInNetworkNamespace([&] __VA_ARGS__, ncReason)) {            \
      case ::netconnect::test::NamespaceRun::Passed:                                           \
        break;                                                                                 \
      case ::netconnect::test::NamespaceRun::Refused:                                          \
        GTEST_SKIP() << "this machine refuses network namespaces or veth pairs: " << ncReason; \
      case ::netconnect::test::NamespaceRun::TimedOut:                                         \
        FAIL() << "the namespace child did not end in time (a hang)";                          \
      case ::netconnect::test::NamespaceRun::Failed:                                           \
        FAIL() << "inside the namespace: " << ncReason;                                        \
    }                                                                                          \
  } while (false)
