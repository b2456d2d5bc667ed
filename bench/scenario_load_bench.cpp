// Loading a scenario must stay linear in the length of its arrays: 200,000 status
// records at most 5x the time of 50,000. The floor is nlohmann's plain parse of the
// same text, without the positions, duplicate-key checks and schema of ours.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host/scenario_loader.h"

namespace {

std::string ScenarioText(long long records) {
  std::string text = R"({"name":"bench","wlan":{"status":[)";
  for (long long i = 0; i < records; ++i) {
    if (i != 0) text += ',';
    text += R"({"profile":"Profile )" + std::to_string(i) +
            R"(","device":"Wireless Adapter","state":2,"type":1,"signal":78})";
  }
  return text + "]}}";
}

void BM_ScenarioLoad(benchmark::State& state) {
  const std::string text = ScenarioText(state.range(0));
  for (auto _ : state) {
    auto scenario = netconnect::host::ParseScenario(text, "bench.json");
    benchmark::DoNotOptimize(scenario);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScenarioLoad)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_PlainParse(benchmark::State& state) {
  const std::string text = ScenarioText(state.range(0));
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScenarioLoad_PlainParse)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
