// The main of every benchmark program. Without --pair_schedule it is Google Benchmark's
// own main. With it, the program runs rounds of a schedule, so that a subject and its
// floor are measured one right after the other, many times, rather than minutes apart:
//
//   PROGRAM --pair_schedule=FILE --pair_rounds=R [--pair_first_round=K] --pair_out=OUT.json
//           [--benchmark_...]
//
// FILE has one entry a line: "SUBJECT<TAB>FLOOR" (a pair) or "SUBJECT" (measured alone).
// Each round runs every entry whose benchmarks this program has, once each, a pair's two
// sides back to back and in the opposite order on alternate rounds, so neither side
// always runs first; a round before them warms the process up and is not kept. OUT.json holds every run in Google
// Benchmark's JSON shape, plus "pair" (the entry) and "round", from which bench_report takes per-pair ratios. Rounds
// are numbered from K (default 0), so several processes of one program can share a
// report without their rounds colliding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Entry {
  std::string subject;
  std::string floor;  // empty: the subject is measured alone
};

// Keeps every run it is given, tagged with the entry and round being run; prints nothing.
class CollectingReporter final : public benchmark::BenchmarkReporter {
 public:
  CollectingReporter() {
    SetOutputStream(&m_discard);
    SetErrorStream(&m_discard);  // "failed to match" for the entries of other programs
  }
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    if (!keep) return;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      nlohmann::json out = {{"name", run.benchmark_name()},
                            {"run_name", run.run_name.str()},
                            {"run_type", "iteration"},
                            {"pair", pair},
                            {"round", round},
                            {"iterations", run.iterations},
                            {"real_time", run.GetAdjustedRealTime() * toNs},
                            {"cpu_time", run.GetAdjustedCPUTime() * toNs},
                            {"time_unit", "ns"}};
      if (run.error_occurred) {
        out["error_occurred"] = true;
        out["error_message"] = run.error_message;
      }
      for (const auto& [name, counter] : run.counters) out[name] = counter.value;
      runs_.push_back(std::move(out));
    }
  }

  std::string pair;
  int round = 0;
  bool keep = true;  // false while the process warms up
  nlohmann::json runs_ = nlohmann::json::array();

 private:
  std::ostringstream m_discard;
};

std::string Anchored(std::string_view name) {
  std::string pattern = "^";
  for (const char c : name) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

std::vector<Entry> ReadSchedule(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Entry> entries;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const auto tab = line.find('\t');
    entries.push_back(tab == std::string::npos ? Entry{line, ""} : Entry{line.substr(0, tab), line.substr(tab + 1)});
  }
  return entries;
}

// Takes --NAME=VALUE out of argv, so Google Benchmark does not refuse it.
std::string TakeFlag(int& argc, char** argv, std::string_view name) {
  const std::string prefix = "--" + std::string(name) + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).substr(0, prefix.size()) == prefix) {
      std::string value = argv[i] + prefix.size();
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      return value;
    }
  }
  return "";
}

// Runs every entry this program has, a pair's sides in the order of `round`.
void RunRound(CollectingReporter& reporter, const std::vector<Entry>& entries, std::vector<bool>& here, int round) {
  reporter.round = round;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (!here[e]) continue;
    const Entry& entry = entries[e];
    reporter.pair = entry.floor.empty() ? "" : entry.subject + "\t" + entry.floor;
    std::vector<std::string> order = {entry.subject};
    if (!entry.floor.empty()) order.insert(round % 2 == 0 ? order.end() : order.begin(), entry.floor);
    for (const std::string& name : order) {
      // An entry of another program matches nothing here, on its first round already.
      if (benchmark::RunSpecifiedBenchmarks(&reporter, Anchored(name)) == 0) here[e] = false;
      if (!here[e]) break;
    }
  }
}

int RunSchedule(const std::vector<Entry>& entries, int firstRound, int rounds, const std::string& outPath) {
  CollectingReporter reporter;
  std::vector<bool> here(entries.size(), true);
  // One round first that is not kept: a process's first run of each benchmark pays for
  // its page faults and cold caches, up to 1.6x, and would fall on one side of a pair only.
  reporter.keep = false;
  RunRound(reporter, entries, here, firstRound + 1);
  reporter.keep = true;
  for (int round = firstRound; round < firstRound + rounds; ++round) {
    RunRound(reporter, entries, here, round);
    std::cerr << "round " << round - firstRound + 1 << " of " << rounds << " done\n";
  }
  std::ofstream out(outPath);
  out << nlohmann::json{{"benchmarks", reporter.runs_}}.dump(1) << '\n';
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string schedule = TakeFlag(argc, argv, "pair_schedule");
  const std::string rounds = TakeFlag(argc, argv, "pair_rounds");
  const std::string firstRound = TakeFlag(argc, argv, "pair_first_round");
  const std::string out = TakeFlag(argc, argv, "pair_out");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  try {
    if (schedule.empty()) {
      benchmark::RunSpecifiedBenchmarks();
    } else {
      status = RunSchedule(ReadSchedule(schedule), std::atoi(firstRound.c_str()),
                           rounds.empty() ? 11 : std::atoi(rounds.c_str()), out.empty() ? "pairs.json" : out);
    }
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    status = 2;
  }
  benchmark::Shutdown();
  return status;
}
