// The UTF-16 equality tests on 255-unit texts, against the floor that does the same
// required work: a function out of line with the same by-value signature (so the caller
// copies both strings) and std::equal inside. std::equal over the caller's strings, with
// no copies, is a reference line. The texts are equal, so every side compares all units.
#include <benchmark/benchmark.h>
#include <netconnect/utf16_string.h>
#include <netconnect/util/string_helpers.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bench/alloc_counter.h"

namespace {

constexpr std::size_t kUnits = 255;

// 255 units, ASCII and beyond: a Latin text with accented letters and a few CJK units.
netconnect::Utf16String MakeText() {
  netconnect::Utf16String text;
  for (std::size_t i = 0; text.size() < kUnits; ++i) {
    const auto unit = static_cast<unsigned short>(i % 7 == 0    ? 0x00E9 + i % 5
                                                  : i % 31 == 0 ? 0x4E00 + i
                                                                : 'a' + i % 26);
    text.push_back(unit);
  }
  return text;
}

struct Texts {
  const netconnect::Utf16String a = MakeText();
  const netconnect::Utf16String b = MakeText();  // equal, in its own storage
};

// Callers keep their strings, so each call copies both arguments: the interface takes
// them by value.
void BM_Utf16_VELK_wcscmp(benchmark::State& state) {
  const Texts t;
  netconnect::bench::AllocationScope allocations(state);
  for (auto _ : state) {
    bool equal = VELK_wcscmp(t.a, t.b);
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_VELK_wcscmp);

// The floors: what an exported by-value comparison must do at least.
[[gnu::noipa]] bool FloorWcscmp(netconnect::Utf16String a, netconnect::Utf16String b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

[[gnu::noipa]] bool FloorWcsncmp(netconnect::Utf16String a, netconnect::Utf16String b, std::uint32_t count) {
  if (count > std::min(a.size(), b.size())) return std::equal(a.begin(), a.end(), b.begin(), b.end());
  return std::equal(a.begin(), a.begin() + count, b.begin());
}

void BM_Utf16_FloorByValue(benchmark::State& state) {
  const Texts t;
  for (auto _ : state) {
    bool equal = FloorWcscmp(t.a, t.b);
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_FloorByValue);

void BM_Utf16_FloorByValueCounted(benchmark::State& state) {
  const Texts t;
  for (auto _ : state) {
    bool equal = FloorWcsncmp(t.a, t.b, static_cast<std::uint32_t>(kUnits));
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_FloorByValueCounted);

// Reference: the comparison alone, on the caller's own strings.
void BM_Utf16_StdEqual(benchmark::State& state) {
  const Texts t;
  for (auto _ : state) {
    bool equal = std::equal(t.a.begin(), t.a.end(), t.b.begin(), t.b.end());
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_StdEqual);

void BM_Utf16_VELK_wcsncmp(benchmark::State& state) {
  const Texts t;
  netconnect::bench::AllocationScope allocations(state);
  for (auto _ : state) {
    bool equal = VELK_wcsncmp(t.a, t.b, static_cast<std::uint32_t>(kUnits));
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_VELK_wcsncmp);

// The first 255 units of both, the comparison VELK_wcsncmp makes with count 255.
void BM_Utf16_StdEqualCounted(benchmark::State& state) {
  const Texts t;
  for (auto _ : state) {
    bool equal = std::equal(t.a.begin(), t.a.begin() + static_cast<std::ptrdiff_t>(kUnits), t.b.begin());
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Utf16_StdEqualCounted);

}  // namespace
