// bench_report: the ratio report over benchmark JSON output.
//
//   bench_report [--check] COMPARISONS.json RESULT.json|RESULT-DIR...
//   bench_report --schedule COMPARISONS.json      the pairs and singles to run (pair_main.cpp)
//
// COMPARISONS.json holds {"comparisons": [...]}; each entry is one line of the report:
//   {"name": "...", "kind": "slower_at_most",  "subject": B1, "baseline": B2, "goal": G}
//       subject time / baseline time, goal ≤ G (how much we add to the floor)
//   {"name": "...", "kind": "faster_at_least", "subject": B1, "baseline": B2, "goal": G}
//       baseline time / subject time, goal ≥ G (how many times faster we are); instead of
//       "goal", "goal_of": {"subject": B3, "baseline": B4, "factor": F} sets the goal to
//       F × (B3 / B4) of the same run, printed with B3 / B4 as the line's ceiling; the
//       line is judged on its share of the ceiling, round by round (from the pairs of
//       B1 and B4 where they were measured, since B2 = B3 cancels)
//   {"name": "...", "kind": "counter_at_most", "subject": B1, "counter": C, "goal": G}
//       the median of a counter of B1, goal ≤ G
//   {"name": "...", "kind": "reference", "subject": B1, "baseline": B2}
//       subject time / baseline time with no goal: what limits a goal on this machine
//   {"name": "...", "kind": "per_item", "subject": B1, "unit": "callback"}
//       nanoseconds per item of B1 (from its items_per_second), no goal: how a cost grows
// optionally with "time": "real" (default "cpu"). B1... are run names as Google Benchmark
// prints them. A ratio line may add "modes": [T...] (a line known to be bimodal: the
// share of pairs at or below each T is printed), "share": S (the goal is met when at
// least S of the pairs meet it, rather than their median).
//
// A ratio is taken pair by pair: pair_main.cpp runs a line's subject and baseline back
// to back, round after round, and tags both runs. The line prints the median of the
// per-pair ratios and their interquartile range. A goal line is met or missed only when
// its whole interquartile range is on one side of the goal; when the goal lies inside
// it, or there are fewer than 5 pairs, the line is "not judged": the machine was too
// unsteady to say. Results without pair tags (plain Google Benchmark output) are paired
// by their order.
//
// Exit status: 0 when every line could be computed (goals are reported, not enforced),
// 1 when a named benchmark is missing or failed, 2 on bad usage or input.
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
    if (b.value("run_type", "iteration") == "iteration") run.iterations.push_back(b);
  }
}

std::optional<double> Number(const json& entry, const std::string& field) {
  if (entry.contains(field) && entry.at(field).is_number()) return entry.at(field).get<double>();
  return std::nullopt;
}

// The q-quantile (0..1) of sorted values, linearly interpolated.
double Quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - static_cast<double>(low));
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

// One benchmark's runs, or why there are none.
const Run* Find(const Runs& runs, const std::string& name, std::string& why) {
  const auto it = runs.find(name);
  if (it == runs.end()) {
    why = "benchmark " + name + " did not run";
    return nullptr;
  }
  if (!it->second.error.empty()) {
    why = "benchmark " + name + " failed: " + it->second.error;
    return nullptr;
  }
  return &it->second;
}

// The median of one field over every run of a benchmark, whatever it was paired with.
std::optional<double> MedianOf(const Runs& runs, const std::string& name, const std::string& field, std::string& why) {
  const Run* run = Find(runs, name, why);
  if (run == nullptr) return std::nullopt;
  std::vector<double> values;
  for (const json& it : run->iterations) {
    if (auto v = Number(it, field)) values.push_back(*v);
  }
  if (values.empty()) {
    why = "benchmark " + name + " has no " + field;
    return std::nullopt;
  }
  std::sort(values.begin(), values.end());
  return Quantile(values, 0.5);
}

// subject / baseline for every pair of runs measured back to back (same pair tag, same
// round), by round; untagged results pair by their order, which stands for the round.
std::optional<std::map<long long, double>> RoundRatios(const Runs& runs, const std::string& subject,
                                                       const std::string& baseline, const std::string& field,
                                                       std::string& why) {
  const Run* s = Find(runs, subject, why);
  const Run* b = s != nullptr ? Find(runs, baseline, why) : nullptr;
  if (s == nullptr || b == nullptr) return std::nullopt;
  const std::string tag = subject + "\t" + baseline;
  auto byRound = [&](const Run& run) {
    std::map<long long, double> tagged;
    std::vector<double> untagged;
    for (const json& it : run.iterations) {
      const auto v = Number(it, field);
      if (!v) continue;
      if (!it.contains("pair")) {
        untagged.push_back(*v);
      } else if (it.at("pair") == tag) {
        tagged[it.value("round", 0LL)] = *v;
      }
    }
    return std::pair{tagged, untagged};
  };
  const auto [sTagged, sPlain] = byRound(*s);
  const auto [bTagged, bPlain] = byRound(*b);
  std::map<long long, double> ratios;
  for (const auto& [round, sv] : sTagged) {
    const auto other = bTagged.find(round);
    if (other != bTagged.end() && other->second > 0 && sv > 0) ratios[round] = sv / other->second;
  }
  for (std::size_t i = 0; ratios.empty() && i < std::min(sPlain.size(), bPlain.size()); ++i) {
    if (bPlain[i] > 0 && sPlain[i] > 0) ratios[static_cast<long long>(i)] = sPlain[i] / bPlain[i];
  }
  if (ratios.empty()) {
    why = "no pair of " + subject + " and " + baseline + " was measured (run them in one schedule entry)";
    return std::nullopt;
  }
  return ratios;
}

std::vector<double> SortedValues(const std::map<long long, double>& byRound) {
  std::vector<double> values;
  for (const auto& [round, value] : byRound) values.push_back(value);
  std::sort(values.begin(), values.end());
  return values;
}

struct Line {
  std::string name;
  std::string value;  // the measured figure
  std::string goal;   // the goal, or what kind of line it is
  std::string pairs;  // the spread of the per-pair ratios
  std::string verdict;
  bool computed = false;
  bool met = false;
};

Line NotMeasured(const std::string& name, const std::string& why) {
  return {name, "", "", "", "not measured (" + why + ")", false, false};
}

constexpr std::size_t kFewestPairs = 5;

std::string Percent(double share) { return FormatNumber(std::round(share * 100)) + "%"; }

Line Compare(const json& c, const Runs& runs) {
  const std::string name = c.at("name");
  const std::string kind = c.at("kind");
  const std::string field = c.value("time", "cpu") == "real" ? "real_time" : "cpu_time";
  std::string why;

  if (kind == "counter_at_most") {
    const auto value = MedianOf(runs, c.at("subject"), c.at("counter"), why);
    if (!value) return NotMeasured(name, why);
    const bool met = *value <= c.value("goal", 0.0);
    return {name, FormatNumber(*value), "≤ " + FormatGoal(c.at("goal")), "", met ? "met" : "MISSED", true, met};
  }
  if (kind == "per_item") {
    const auto rate = MedianOf(runs, c.at("subject"), "items_per_second", why);
    if (!rate) return NotMeasured(name, why);
    if (*rate <= 0) return NotMeasured(name, "no items");
    return {name, FormatNumber(1e9 / *rate) + " ns per " + c.value("unit", "item"), "scaling", "", "", true, true};
  }
  if (kind != "reference" && kind != "slower_at_most" && kind != "faster_at_least") {
    throw std::runtime_error("comparison \"" + name + "\": unknown kind \"" + kind + "\"");
  }

  auto byRound = RoundRatios(runs, c.at("subject"), c.at("baseline"), field, why);
  if (!byRound) return NotMeasured(name, why);
  const bool faster = kind == "faster_at_least";
  if (faster) {
    for (auto& [round, r] : *byRound) r = 1 / r;
  }
  const std::vector<double> sorted = SortedValues(*byRound);
  const std::vector<double>* ratios = &sorted;
  const double median = Quantile(*ratios, 0.5);
  const double q1 = Quantile(*ratios, 0.25);
  const double q3 = Quantile(*ratios, 0.75);
  Line line{name, FormatNumber(median) + "×", "", "", "", true, true};
  line.pairs = "IQR " + FormatNumber(q1) + "–" + FormatNumber(q3) + ", n=" + std::to_string(ratios->size());
  for (const json& mode : c.value("modes", json::array())) {
    const double at = mode.get<double>();
    const auto within = std::upper_bound(ratios->begin(), ratios->end(), at) - ratios->begin();
    line.pairs +=
        "; ≤" + FormatNumber(at) + " in " + Percent(static_cast<double>(within) / static_cast<double>(ratios->size()));
  }
  if (kind == "reference") {
    line.goal = "reference";
    return line;
  }

  double goal = c.value("goal", 0.0);
  std::vector<double> shares;  // goal_of: each round's ratio as a share of that round's ceiling
  if (c.contains("goal_of")) {
    const json& of = c.at("goal_of");
    auto ceiling = RoundRatios(runs, of.at("subject"), of.at("baseline"), field, why);
    if (!ceiling) return NotMeasured(name, why);
    const double limit = Quantile(SortedValues(*ceiling), 0.5);
    const double factor = of.at("factor").get<double>();
    // (B / A) / (B / W) is W / A for a line A faster than B against a ceiling B / W:
    // where A was measured in pairs with W, those pairs are the shares, and B, which
    // cancels, adds no spread of its own. Otherwise each round is judged against the
    // ceiling measured in the same round: the machine's speed moves both ratios alike
    // for minutes at a time.
    std::string unpaired;
    const auto direct = faster ? RoundRatios(runs, c.at("subject"), of.at("baseline"), field, unpaired) : std::nullopt;
    if (direct) {
      for (const auto& [round, r] : *direct) shares.push_back(1 / r);
    } else {
      for (const auto& [round, r] : *byRound) {
        const auto same = ceiling->find(round);
        if (same != ceiling->end()) shares.push_back(r / same->second);
      }
    }
    std::sort(shares.begin(), shares.end());
    if (shares.empty()) return NotMeasured(name, "no round measured both the line and its ceiling");
    goal = factor;
    ratios = &shares;
    line.goal = "≥ " + FormatNumber(factor) + " × the ceiling of each round (ceiling " + FormatNumber(limit) + "×)";
    line.pairs += "; share of the ceiling " + FormatNumber(Quantile(shares, 0.5)) + " (IQR " +
                  FormatNumber(Quantile(shares, 0.25)) + "–" + FormatNumber(Quantile(shares, 0.75)) + ")";
  } else {
    line.goal = (faster ? "≥ " : "≤ ") + FormatGoal(c.at("goal"));
  }
  // What is judged: the ratios, or for goal_of their shares of the ceiling.
  const double judged = Quantile(*ratios, 0.5);
  const double low = Quantile(*ratios, 0.25);
  const double high = Quantile(*ratios, 0.75);
  auto meets = [&](double r) { return faster ? r >= goal : r <= goal; };
  if (c.contains("share")) {
    const double wanted = c.at("share").get<double>();
    const auto good = std::count_if(ratios->begin(), ratios->end(), meets);
    const double share = static_cast<double>(good) / static_cast<double>(ratios->size());
    line.pairs += "; goal met in " + Percent(share) + " of pairs (wanted " + Percent(wanted) + ")";
    line.met = share >= wanted;
    line.goal += " in " + Percent(wanted) + " of pairs";
  } else {
    line.met = meets(judged);
  }
  if (ratios->size() < kFewestPairs) {
    line.verdict = "not judged: fewer than " + std::to_string(kFewestPairs) + " pairs";
    line.met = false;
  } else if (!c.contains("share") && meets(low) != meets(high)) {
    // The middle half of the pairs lies on both sides of the goal: the run cannot say.
    line.verdict = "not judged: the goal lies inside the pairs' spread";
    line.met = false;
  } else {
    line.verdict = line.met ? "met" : "MISSED";
  }
  return line;
}

// What pair_main.cpp must run: one entry per ratio of a line (subject, baseline), and
// every subject that is only read alone.
std::vector<std::string> Schedule(const json& table) {
  std::vector<std::string> pairs;
  std::vector<std::string> singles;
  auto add = [](std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  };
  for (const json& c : table.at("comparisons")) {
    if (c.contains("baseline")) {
      add(pairs, c.at("subject").get<std::string>() + "\t" + c.at("baseline").get<std::string>());
    } else {
      add(singles, c.at("subject"));
    }
    if (c.contains("goal_of")) {
      add(pairs,
          c.at("goal_of").at("subject").get<std::string>() + "\t" + c.at("goal_of").at("baseline").get<std::string>());
    }
  }
  std::vector<std::string> entries = pairs;
  for (const std::string& single : singles) {
    const bool paired = std::any_of(pairs.begin(), pairs.end(), [&](const std::string& p) {
      return p.substr(0, p.find('\t')) == single || p.substr(p.find('\t') + 1) == single;
    });
    if (!paired) entries.push_back(single);
  }
  return entries;
}

void PrintTable(const std::vector<Line>& lines) {
  std::cout << "| line | value | goal | pairs | verdict |\n|---|---|---|---|---|\n";
  for (const Line& l : lines) {
    std::cout << "| " << l.name << " | " << l.value << " | " << l.goal << " | " << l.pairs << " | " << l.verdict
              << " |\n";
  }
}

int Usage() {
  std::cerr << "usage: bench_report [--check] COMPARISONS.json RESULT.json|RESULT-DIR...\n"
               "       bench_report --schedule COMPARISONS.json\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args.front() == "--schedule") {
    try {
      for (const std::string& entry : Schedule(ReadJson(args[1]))) std::cout << entry << '\n';
      return 0;
    } catch (const std::exception& e) {
      std::cerr << "bench_report: " << e.what() << '\n';
      return 2;
    }
  }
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

    std::vector<Line> lines;
    int computed = 0;
    int met = 0;
    int goals = 0;
    int unjudged = 0;
    for (const json& c : table.at("comparisons")) {
      lines.push_back(Compare(c, runs));
      const Line& line = lines.back();
      computed += line.computed ? 1 : 0;
      if (c.at("kind") != "reference" && c.at("kind") != "per_item") {
        ++goals;
        met += line.met ? 1 : 0;
        unjudged += line.verdict.rfind("not judged", 0) == 0 ? 1 : 0;
      }
    }
    if (check) {
      for (const Line& line : lines) {
        if (!line.computed) std::cout << line.name << ": " << line.verdict << '\n';
      }
      std::cout << "bench_report: " << computed << " of " << lines.size() << " comparisons computed\n";
    } else {
      PrintTable(lines);
      std::cout << "\ngoals met: " << met << " of " << goals << " (not judged: " << unjudged << ")\n";
    }
    return computed == static_cast<int>(lines.size()) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "bench_report: " << e.what() << '\n';
    return 2;
  }
}
