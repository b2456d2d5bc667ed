// The main of every benchmark program. Without --pair_schedule it is Google Benchmark's
// own main. With it, the program runs rounds of a schedule, so that a subject and its
// floor are measured one right after the other, many times, rather than minutes apart:
//
//   PROGRAM --pair_schedule=FILE --pair_rounds=R --pair_out=OUT.json [--benchmark_...]
//
// FILE has one entry a line: "SUBJECT<TAB>FLOOR" (a pair) or "SUBJECT" (measured alone).
// Each round runs every entry whose benchmarks this program has, once each, a pair's two
// sides back to back and in the opposite order on alternate rounds, so neither side
// always runs first. OUT.json holds every run in Google Benchmark's JSON shape, plus
// "pair" (the entry) and "round", from which bench_report takes per-pair ratios.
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

int RunSchedule(const std::vector<Entry>& entries, int rounds, const std::string& outPath) {
  CollectingReporter reporter;
  std::vector<bool> here(entries.size(), true);
  for (int round = 0; round < rounds; ++round) {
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
    std::cerr << "round " << round + 1 << " of " << rounds << " done\n";
  }
  std::ofstream out(outPath);
  out << nlohmann::json{{"benchmarks", reporter.runs_}}.dump(1) << '\n';
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string schedule = TakeFlag(argc, argv, "pair_schedule");
  const std::string rounds = TakeFlag(argc, argv, "pair_rounds");
  const std::string out = TakeFlag(argc, argv, "pair_out");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  try {
    if (schedule.empty()) {
      benchmark::RunSpecifiedBenchmarks();
    } else {
      status = RunSchedule(ReadSchedule(schedule), rounds.empty() ? 11 : std::atoi(rounds.c_str()),
                           out.empty() ? "pairs.json" : out);
    }
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << '\n';
    status = 2;
  }
  benchmark::Shutdown();
  return status;
}
