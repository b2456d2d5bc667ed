// What a command costs from exec to exit: netconnect-host `status` and `--version`
// against `ip -br link`, a small command of the same kind, in the same run. Each
// iteration starts the program with its output thrown away and waits for it (wall time:
// the work is the child's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts argv[0] (a path) with stdout and stderr on /dev/null; its exit status, or -1.
int RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void MeasureStarts(benchmark::State& state, const std::vector<std::string>& args) {
  if (args.front().empty() || access(args.front().c_str(), X_OK) != 0) {
    state.SkipWithError(("cannot run " + args.front()).c_str());
    return;
  }
  for (auto _ : state) {
    if (RunQuietly(args) != 0) {
      state.SkipWithError((args.front() + " did not exit 0").c_str());
      break;
    }
  }
}

void BM_Start_Status(benchmark::State& state) { MeasureStarts(state, {NC_BENCH_HOST, "status"}); }
BENCHMARK(BM_Start_Status)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Start_Version(benchmark::State& state) { MeasureStarts(state, {NC_BENCH_HOST, "--version"}); }
BENCHMARK(BM_Start_Version)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: another program's listing of the links, from start to exit.
void BM_Start_IpBriefLink(benchmark::State& state) { MeasureStarts(state, {NC_BENCH_IP, "-br", "link"}); }
BENCHMARK(BM_Start_IpBriefLink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
