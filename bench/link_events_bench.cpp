// What a real link change costs beside `ip -o monitor link`, the reference reader of the
// same kernel messages: a subject and ip run at once in one network namespace this
// program makes, and each cycle brings v0 up and down again (its peer v1 stays up).
// Two subjects: the host's `watch --real`, and the library alone in a process of its
// own, one service callback printing one line per state event, as ip prints one per
// message.
// Every transition is timed from the request's return to the line that shows the new
// state, for both readers alike, so each gives one paired latency ratio; the CPU both
// processes spent over the run (all their threads, from schedstat) gives the CPU ratio.
//
// Needs CAP_SYS_ADMIN for the namespace (the benchmarks run as root).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <netconnect/netconnect.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/ndis/link_state.h"
#include "backends/ndis/netlink_links.h"
#include "host/session/host_session.h"
#include "testdata/ip_link_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// The state a host `watch` line gives v0; -1 for any other line.
int HostState(const std::string& line) {
  if (line.find("device=v0 ") == std::string::npos || line.find("event=state") == std::string::npos) return -1;
  const auto at = line.find("state=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

// The state an `ip -o monitor link` line gives v0; -1 for any other line.
int IpState(const std::string& line) {
  if (line.find(": v0@") == std::string::npos) return -1;
  return netconnect::test::NdisStateOfIpLine(line);
}

// The state a line of the library's own printer gives v0 ("v0 2"); -1 for any other line.
int PrinterState(const std::string& line) { return line.rfind("v0 ", 0) == 0 ? std::atoi(line.c_str() + 3) : -1; }

[[noreturn]] void Exec(std::vector<std::string> argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// The service's callback of the printing process: one line per state event.
bool PrintState(int code, void* data) {
  if (code != NETCONNECT_EVENT_STATE || data == nullptr) return true;
  const auto* record = static_cast<const _ST_NETCONNECT_STATUS*>(data);
  char line[300];
  std::size_t n = 0;
  for (const unsigned short* c = record->szDeviceName; *c != 0 && n < 256; ++c) line[n++] = static_cast<char>(*c);
  n += static_cast<std::size_t>(std::snprintf(line + n, sizeof line - n, " %d\n", record->nConnectState));
  (void)!write(1, line, n);
  return true;
}

// The library loaded as a host loads it, with the real network-interface back-end.
[[noreturn]] void PrintThroughTheLibrary() {
  const std::string siblings = NC_BENCH_SIBLING_DIR;
  std::string error;
  auto session = netconnect::host::HostSession::Start(
      {NC_BENCH_PLUGIN_PATH, siblings, {{"ndis", siblings + "/libreal_ndis.so"}}}, error);
  if (!session || !session->Service()->RegisterNetConnectEvent(&PrintState)) _exit(3);
  for (;;) pause();
}

// A process whose standard output a thread of its own reads, writing down when each
// state of v0 arrived (stamped as the read returns, apart from the other reader).
class Reader {
 public:
  // `child` runs in the forked process with its standard output on the pipe; it never returns.
  Reader(const std::function<void()>& child, int (*stateOf)(const std::string&)) : m_stateOf(stateOf) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fds[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      child();
      _exit(127);
    }
    close(fds[1]);
    m_fd = fds[0];
    m_thread = std::thread([this] { Read(); });
  }
  ~Reader() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::size_t Seen() {
    std::lock_guard lock(m_mutex);
    return m_states.size();
  }
  // When v0 first showed `wanted` after the first `from` states; nullopt at the deadline.
  std::optional<Clock::time_point> WaitFor(int wanted, std::size_t from, Clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    std::optional<Clock::time_point> at;
    m_arrived.wait_until(lock, deadline, [&] {
      for (; from < m_states.size() && !at; ++from) {
        if (m_states[from].second == wanted) at = m_states[from].first;
      }
      return at.has_value();
    });
    return at;
  }
  // CPU time of every thread of the process so far, in nanoseconds.
  double CpuNanoseconds() const {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (stat >> ns) total += ns;
      }
      closedir(dir);
    }
    return total;
  }

 private:
  void Read() {
    std::string buffer;
    char chunk[8192];
    for (ssize_t n; (n = read(m_fd, chunk, sizeof chunk)) > 0;) {
      const auto now = Clock::now();
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
        const int state = m_stateOf(buffer.substr(0, end));
        if (state < 0) continue;
        std::lock_guard lock(m_mutex);
        m_states.emplace_back(now, state);
        m_arrived.notify_all();
      }
    }
  }

  int (*m_stateOf)(const std::string&);
  pid_t m_pid = -1;
  int m_fd = -1;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<std::pair<Clock::time_point, int>> m_states;
  std::thread m_thread;
};

bool MakeNamespace(std::string& why) {
  static const bool made = [] {
    return unshare(CLONE_NEWNET) == 0 &&
           std::system("ip link add v0 type veth peer name v1 && ip link set v1 up && ip link set lo up") == 0;
  }();
  if (!made) why = "no network namespace with a veth pair could be made (needs root)";
  return made;
}

struct Arrivals {
  Clock::duration subject{}, ip{};
};

// Sets v0 up or down and waits, bounded, until both readers printed its new state.
bool Transition(Reader& subject, Reader& ip, bool up, Arrivals& arrivals,
                std::chrono::seconds limit = std::chrono::seconds(10)) {
  const int wanted = up ? netconnect::backends::kNdisUp : netconnect::backends::kNdisDown;
  const std::size_t subjectFrom = subject.Seen();
  const std::size_t ipFrom = ip.Seen();
  const auto start = Clock::now();
  using netconnect::backends::AdminState;
  if (netconnect::backends::SetAdminState("v0", up ? AdminState::Up : AdminState::Down) !=
      netconnect::backends::kNdisOk) {
    return false;
  }
  const auto subjectAt = subject.WaitFor(wanted, subjectFrom, start + limit);
  const auto ipAt = ip.WaitFor(wanted, ipFrom, start + limit);
  if (!subjectAt || !ipAt) return false;
  arrivals = {*subjectAt - start, *ipAt - start};
  return true;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Cycles v0 with the subject and ip reading, and counts what each spent and took.
void MeasureBesideIpMonitor(benchmark::State& state, const std::function<void()>& subjectChild,
                            int (*subjectState)(const std::string&)) {
  std::string why;
  if (!MakeNamespace(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  // The subject first: the library's printer forks without exec, before any reader thread runs.
  Reader subject(subjectChild, subjectState);
  Reader ip([] { Exec({"ip", "-o", "monitor", "link"}); }, &IpState);
  // Both are reading once both have shown a whole cycle; the subject subscribes only after
  // loading the plugin, so the first cycles may pass unseen.
  Arrivals arrivals;
  bool reading = false;
  for (int attempt = 0; attempt < 20 && !reading; ++attempt) {
    // Both transitions every time: a missed one must not leave v0 up for the next try.
    const bool upSeen = Transition(subject, ip, true, arrivals, std::chrono::seconds(1));
    const bool downSeen = Transition(subject, ip, false, arrivals, std::chrono::seconds(1));
    reading = upSeen && downSeen;
  }
  if (!reading) {
    state.SkipWithError("the readers did not show a cycle within 20 tries");
    return;
  }
  const double subjectBefore = subject.CpuNanoseconds();
  const double ipBefore = ip.CpuNanoseconds();
  std::vector<double> ratios, subjectLatency, ipLatency;
  for (auto _ : state) {
    for (const bool up : {true, false}) {
      if (!Transition(subject, ip, up, arrivals)) {
        state.SkipWithError("a reader did not show a transition within 10 s");
        return;
      }
      const auto subjectUs = std::chrono::duration<double, std::micro>(arrivals.subject).count();
      const auto ipUs = std::chrono::duration<double, std::micro>(arrivals.ip).count();
      subjectLatency.push_back(subjectUs);
      ipLatency.push_back(ipUs);
      if (ipUs > 0) ratios.push_back(subjectUs / ipUs);
    }
  }
  const double cycles = static_cast<double>(state.iterations());
  const double subjectCpu = subject.CpuNanoseconds() - subjectBefore;
  const double ipCpu = ip.CpuNanoseconds() - ipBefore;
  state.counters["subject_cpu_us_per_cycle"] = subjectCpu / cycles / 1000;
  state.counters["ip_cpu_us_per_cycle"] = ipCpu / cycles / 1000;
  state.counters["cpu_vs_ip_monitor"] = ipCpu > 0 ? subjectCpu / ipCpu : 0;
  state.counters["subject_latency_us"] = Median(subjectLatency);
  state.counters["ip_latency_us"] = Median(ipLatency);
  state.counters["latency_vs_ip_monitor"] = Median(ratios);
}

void BM_LinkEvents_WatchVsIpMonitor(benchmark::State& state) {
  MeasureBesideIpMonitor(
      state,
      [] {
        Exec({NC_BENCH_HOST, "--real", "watch", "--timeout", "0"});
      },
      &HostState);
}
BENCHMARK(BM_LinkEvents_WatchVsIpMonitor)->UseRealTime();

void BM_LinkEvents_CallbackVsIpMonitor(benchmark::State& state) {
  MeasureBesideIpMonitor(state, &PrintThroughTheLibrary, &PrinterState);
}
BENCHMARK(BM_LinkEvents_CallbackVsIpMonitor)->UseRealTime();

}  // namespace
