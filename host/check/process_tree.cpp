#include "host/check/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace netconnect::host::check {

namespace {

struct ProcessEntry {
  pid_t parent = 0;
  bool live = false;
};

// The start of /proc/PID/stat, where the state and the parent are; empty when the process
// is gone. Read with read(): a process ending between open and read fails it with ESRCH,
// which an ifstream throws, and on a busy machine some process always ends mid-scan.
std::string StatStart(const char* pid) {
  const int fd = open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[512];
  ssize_t n = 0;
  do {
    n = read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The parent and state of every process /proc shows.
std::map<pid_t, ProcessEntry> ProcessTable() {
  std::map<pid_t, ProcessEntry> table;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string line = StatStart(entry->d_name);
    // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) continue;
    const char state = line[close + 2];
    table[static_cast<pid_t>(pid)] = {static_cast<pid_t>(std::atol(line.c_str() + close + 4)),
                                      state != 'Z' && state != 'X'};
  }
  closedir(proc);
  return table;
}

}  // namespace

pid_t ProcPidOfThisProcess() {
  char link[32] = {};
  const ssize_t n = readlink("/proc/self", link, sizeof link - 1);
  return n > 0 ? static_cast<pid_t>(std::atol(link)) : getpid();
}

std::vector<pid_t> LiveDescendants(pid_t root) {
  const auto table = ProcessTable();
  std::multimap<pid_t, pid_t> children;
  for (const auto& [pid, entry] : table) children.emplace(entry.parent, pid);
  std::vector<pid_t> found;
  std::vector<pid_t> todo{root};
  std::set<pid_t> seen{root};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (!seen.insert(it->second).second) continue;
      todo.push_back(it->second);
      if (table.at(it->second).live) found.push_back(it->second);
    }
  }
  return found;
}

int KillTree(pid_t root, TreeRoot treeRoot) {
  const bool withRoot = treeRoot == TreeRoot::Killed;
  if (withRoot) kill(root, SIGSTOP);
  std::set<pid_t> stopped;
  // Each round stops what the last one missed: a child forked before its parent stopped.
  for (int round = 0; round < 100; ++round) {
    bool more = false;
    for (const pid_t pid : LiveDescendants(root)) {
      if (stopped.insert(pid).second) {
        kill(pid, SIGSTOP);
        more = true;
      }
    }
    if (!more) break;
  }
  for (const pid_t pid : stopped) kill(pid, SIGKILL);
  if (withRoot) kill(root, SIGKILL);
  return static_cast<int>(stopped.size());
}

}  // namespace netconnect::host::check
