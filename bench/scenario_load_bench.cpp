// Loading a scenario must stay linear in the length of its arrays: 200,000 status
// records at most 5x the time of 50,000, and a recording of 100,000 events (as record
// writes it) at most 5x the time of 25,000. The floor is nlohmann's plain parse of the
// same text, without the positions, duplicate-key checks and schema of ours. The peak
// memory of a load, and the heap a loaded scenario holds, are given per byte of its text.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/session/scenario_loader.h"
#include "host/session/scenario_writer.h"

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

// The shortest records there are: the most records, so the most memory, per byte of file.
std::string ShortRecordsText(long long records) {
  std::string text = R"({"name":"bench","wlan":{"status":[)";
  for (long long i = 0; i < records; ++i) text += i == 0 ? R"({"state":2})" : R"(,{"state":2})";
  return text + "]}}";
}

// The shortest timeline events: a state event without records.
std::string ShortEventsText(long long events) {
  std::string text = R"({"name":"bench","timeline":[)";
  for (long long i = 0; i < events; ++i) {
    text += i == 0 ? R"({"backend":"ndis","state":[]})" : R"(,{"backend":"ndis","state":[]})";
  }
  return text + "]}";
}

long long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + field.size());
  }
  return -1;
}

// The resident memory one load adds at its peak, per byte of the text: measured in a
// child of its own, whose peak is reset first and so holds only this load.
double PeakPerByte(const std::string& text) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = StatusKb("VmRSS:");
    {
      auto scenario = netconnect::host::ParseScenario(text, "bench.json");
      benchmark::DoNotOptimize(scenario);
    }
    const double ratio = static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(text.size());
    const ssize_t ignored = write(ends[1], &ratio, sizeof ratio);
    (void)ignored;
    _exit(0);
  }
  close(ends[1]);
  double ratio = -1;
  if (read(ends[0], &ratio, sizeof ratio) != static_cast<ssize_t>(sizeof ratio)) ratio = -1;
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return ratio;
}

void PeakMemory(benchmark::State& state, const std::string& text) {
  double ratio = 0;
  for (auto _ : state) ratio = PeakPerByte(text);
  if (ratio < 0) state.SkipWithError("the measuring child failed");
  state.counters["peak_bytes_per_file_byte"] = ratio;
}

void BM_ScenarioLoad_PeakMemory(benchmark::State& state) { PeakMemory(state, ScenarioText(state.range(0))); }
BENCHMARK(BM_ScenarioLoad_PeakMemory)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_PeakMemoryShortRecords(benchmark::State& state) {
  PeakMemory(state, ShortRecordsText(state.range(0)));
}
BENCHMARK(BM_ScenarioLoad_PeakMemoryShortRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_PeakMemoryShortEvents(benchmark::State& state) {
  PeakMemory(state, ShortEventsText(state.range(0)));
}
BENCHMARK(BM_ScenarioLoad_PeakMemoryShortEvents)->Arg(300000)->Unit(benchmark::kMillisecond);

// Every byte malloc has handed out and not taken back, mapped blocks included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap a loaded scenario holds while it is kept, per byte of its text.
void HeldMemory(benchmark::State& state, const std::string& text) {
  double ratio = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    const auto scenario = netconnect::host::ParseScenario(text, "bench.json");
    const std::size_t after = HeapInUse();
    benchmark::DoNotOptimize(scenario);
    ratio = static_cast<double>(after > before ? after - before : 0) / static_cast<double>(text.size());
  }
  state.counters["held_bytes_per_file_byte"] = ratio;
}

void BM_ScenarioLoad_HeldMemory(benchmark::State& state) { HeldMemory(state, ScenarioText(state.range(0))); }
BENCHMARK(BM_ScenarioLoad_HeldMemory)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_HeldMemoryShortRecords(benchmark::State& state) {
  HeldMemory(state, ShortRecordsText(state.range(0)));
}
BENCHMARK(BM_ScenarioLoad_HeldMemoryShortRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_HeldMemoryShortEvents(benchmark::State& state) {
  HeldMemory(state, ShortEventsText(state.range(0)));
}
BENCHMARK(BM_ScenarioLoad_HeldMemoryShortEvents)->Arg(300000)->Unit(benchmark::kMillisecond);

// Loads `text` again and again; `state.range(0)` items each time.
void Load(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto scenario = netconnect::host::ParseScenario(text, "bench.json");
    benchmark::DoNotOptimize(scenario);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The plain parse of `text` again and again, the floor of Load.
void PlainParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScenarioLoad(benchmark::State& state) { Load(state, ScenarioText(state.range(0))); }
BENCHMARK(BM_ScenarioLoad)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// What record writes of a link that flaps: state events of two interfaces, with a message
// now and then, spread over the recording as they came.
std::string RecordingText(long long events) {
  netconnect::sim::Scenario recording;
  recording.name = "bench-recording";
  recording.ndis.stateNames = {{0, "down"}, {1, "waiting"}, {2, "up"}};
  for (long long i = 0; i < events; ++i) {
    netconnect::sim::TimelineEvent event;
    event.backend = "ndis";
    event.atMs = static_cast<int>(i * 7);
    if (i % 10 == 9) {
      event.kind = netconnect::sim::TimelineEvent::Kind::Message;
      event.message = "v" + std::to_string(i % 2) + " added (index " + std::to_string(i % 50 + 3) + ")";
    } else {
      event.records = {{"", "v" + std::to_string(i % 2), static_cast<int>(i % 3), 2, 0}};
    }
    recording.timeline.push_back(std::move(event));
  }
  std::ostringstream out;
  netconnect::host::WriteScenario(recording, out);
  return out.str();
}

void BM_RecordingLoad(benchmark::State& state) {
  const std::string text = RecordingText(state.range(0));
  Load(state, text);
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RecordingLoad)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RecordingLoad_PlainParse(benchmark::State& state) { PlainParse(state, RecordingText(state.range(0))); }
BENCHMARK(BM_RecordingLoad_PlainParse)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScenarioLoad_PlainParse(benchmark::State& state) { PlainParse(state, ScenarioText(state.range(0))); }
BENCHMARK(BM_ScenarioLoad_PlainParse)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
