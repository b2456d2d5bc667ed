// bench_report: the ratio report over Google Benchmark JSON output.
//
//   bench_report [--check] COMPARISONS.json RESULT.json|RESULT-DIR...
//
// COMPARISONS.json holds {"comparisons": [...]}; each entry names a line of the report:
//   {"name": "...", "kind": "slower_at_most",  "subject": B1, "baseline": B2, "goal": G}
//       subject time / baseline time, printed "NAME: R× (goal ≤ G)"
//   {"name": "...", "kind": "faster_at_least", "subject": B1, "baseline": B2, "goal": G}
//       baseline time / subject time, printed "NAME: R× (goal ≥ G)"
//   {"name": "...", "kind": "counter_at_most", "subject": B1, "counter": C, "goal": G}
//       a counter of B1, printed "NAME: V (goal ≤ G)"
//   {"name": "...", "kind": "reference", "subject": B1, "baseline": B2}
//       subject time / baseline time with no goal, printed "NAME: R× (reference)": what
//       limits a goal on this machine
//   {"name": "...", "kind": "per_item", "subject": B1, "unit": "callback"}
//       nanoseconds per item of B1 (from its items_per_second) with no goal, printed
//       "NAME: T ns per callback (scaling)": how a cost grows with the size of its input
// optionally with "time": "real" (default "cpu"). B1 and B2 are run names as Google
// Benchmark prints them. Each run contributes its median: the "median" aggregate of a
// run with repetitions, otherwise the median of its iteration entries.
//
// Exit status: 0 when every comparison could be computed (goals are reported, not
// enforced), 1 when a named benchmark is missing or failed, 2 on bad usage or input.
// --check prints only the lines that could not be computed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Run {
  std::vector<json> iterations;
  std::optional<json> median;
  std::string error;
};

using Runs = std::map<std::string, Run>;

json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  // Google Benchmark writes a counter that is not a number (the deviation of an
  // aggregate over one value) as a bare NaN or Infinity, which JSON lacks.
  static const std::regex kNotANumber(R"((:\s*)-?(NaN|nan|Infinity|inf)\b)");
  return json::parse(std::regex_replace(text.str(), kNotANumber, "$1null"));
}

void AddResults(const fs::path& path, Runs& runs) {
  const json doc = ReadJson(path);
  for (const json& b : doc.at("benchmarks")) {
    const std::string runName = b.value("run_name", b.value("name", ""));
    Run& run = runs[runName];
    if (b.value("error_occurred", false)) {
      run.error = b.value("error_message", "failed");
      continue;
    }
    const std::string type = b.value("run_type", "iteration");
    if (type == "aggregate") {
      if (b.value("aggregate_name", "") == "median") run.median = b;
    } else {
      run.iterations.push_back(b);
    }
  }
}

// The run's median of one numeric field (a time or a counter).
std::optional<double> Median(const Run& run, const std::string& field) {
  if (run.median && run.median->contains(field) && run.median->at(field).is_number()) {
    return run.median->at(field).get<double>();
  }
  std::vector<double> values;
  for (const json& it : run.iterations) {
    if (it.contains(field) && it.at(field).is_number()) values.push_back(it.at(field).get<double>());
  }
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string FormatNumber(double v) {
  char text[32];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);  // a count such as 0 or 2 allocations
  } else if (std::fabs(v) < 0.01) {
    std::snprintf(text, sizeof text, "%.2g", v);
  } else if (std::fabs(v) < 10) {
    std::snprintf(text, sizeof text, "%.2f", v);
  } else if (std::fabs(v) < 100) {
    std::snprintf(text, sizeof text, "%.1f", v);
  } else {
    std::snprintf(text, sizeof text, "%.0f", v);
  }
  return text;
}

std::string FormatGoal(const json& goal) {
  // Goals are written as the table gives them: 1.25 stays 1.25, 7 stays 7.
  return goal.is_number_integer() ? std::to_string(goal.get<long long>()) : goal.dump();
}

struct Line {
  std::string text;
  bool computed = false;
  bool met = false;
};

// Looks up a run's median field, or says why it cannot.
std::optional<double> Lookup(const Runs& runs, const std::string& name, const std::string& field, std::string& why) {
  const auto it = runs.find(name);
  if (it == runs.end()) {
    why = "benchmark " + name + " did not run";
    return std::nullopt;
  }
  if (!it->second.error.empty()) {
    why = "benchmark " + name + " failed: " + it->second.error;
    return std::nullopt;
  }
  auto value = Median(it->second, field);
  if (!value) why = "benchmark " + name + " has no " + field;
  return value;
}

Line Compare(const json& c, const Runs& runs) {
  const std::string name = c.at("name");
  const std::string kind = c.at("kind");
  const double goal = c.value("goal", 0.0);
  const std::string field = c.value("time", "cpu") == "real" ? "real_time" : "cpu_time";
  Line line;
  std::string why;

  if (kind == "counter_at_most") {
    const auto value = Lookup(runs, c.at("subject"), c.at("counter"), why);
    if (!value) return {name + ": not measured (" + why + ")", false, false};
    line.met = *value <= goal;
    line.text = name + ": " + FormatNumber(*value) + " (goal ≤ " + FormatGoal(c.at("goal")) + ")";
  } else if (kind == "per_item") {
    const auto rate = Lookup(runs, c.at("subject"), "items_per_second", why);
    if (!rate) return {name + ": not measured (" + why + ")", false, false};
    if (*rate <= 0) return {name + ": not measured (no items)", false, false};
    return {name + ": " + FormatNumber(1e9 / *rate) + " ns per " + c.value("unit", "item") + " (scaling)", true, true};
  } else if (kind == "reference") {
    const auto subject = Lookup(runs, c.at("subject"), field, why);
    const auto baseline = subject ? Lookup(runs, c.at("baseline"), field, why) : std::nullopt;
    if (!subject || !baseline) return {name + ": not measured (" + why + ")", false, false};
    if (*baseline <= 0) return {name + ": not measured (a time of zero)", false, false};
    return {name + ": " + FormatNumber(*subject / *baseline) + "× (reference)", true, true};
  } else if (kind == "slower_at_most" || kind == "faster_at_least") {
    const auto subject = Lookup(runs, c.at("subject"), field, why);
    const auto baseline = subject ? Lookup(runs, c.at("baseline"), field, why) : std::nullopt;
    if (!subject || !baseline) return {name + ": not measured (" + why + ")", false, false};
    if (*subject <= 0 || *baseline <= 0) return {name + ": not measured (a time of zero)", false, false};
    const bool slower = kind == "slower_at_most";
    const double ratio = slower ? *subject / *baseline : *baseline / *subject;
    line.met = slower ? ratio <= goal : ratio >= goal;
    line.text =
        name + ": " + FormatNumber(ratio) + "× (goal " + (slower ? "≤ " : "≥ ") + FormatGoal(c.at("goal")) + ")";
  } else {
    throw std::runtime_error("comparison \"" + name + "\": unknown kind \"" + kind + "\"");
  }
  line.computed = true;
  if (!line.met) line.text += "  <- missed";
  return line;
}

int Usage() {
  std::cerr << "usage: bench_report [--check] COMPARISONS.json RESULT.json|RESULT-DIR...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool check = false;
  if (!args.empty() && args.front() == "--check") {
    check = true;
    args.erase(args.begin());
  }
  if (args.size() < 2) return Usage();

  try {
    const json table = ReadJson(args.front());
    Runs runs;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const fs::path path = args[i];
      if (fs::is_directory(path)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path)) {
          if (entry.path().extension() == ".json") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) AddResults(f, runs);
      } else {
        AddResults(path, runs);
      }
    }

    int computed = 0;
    int total = 0;
    int met = 0;
    int goals = 0;
    for (const json& c : table.at("comparisons")) {
      const Line line = Compare(c, runs);
      ++total;
      computed += line.computed ? 1 : 0;
      if (c.at("kind") != "reference" && c.at("kind") != "per_item") {
        ++goals;
        met += line.met ? 1 : 0;
      }
      if (!check || !line.computed) std::cout << line.text << '\n';
    }
    if (check) {
      std::cout << "bench_report: " << computed << " of " << total << " comparisons computed\n";
    } else {
      std::cout << "goals met: " << met << " of " << goals << '\n';
    }
    return computed == total ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "bench_report: " << e.what() << '\n';
    return 2;
  }
}
