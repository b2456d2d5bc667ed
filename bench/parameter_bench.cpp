// The parameter family's text forms and its number reader, against the standard
// conversions a caller would otherwise use.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "parameter/parameters.h"
#include "tests/parameter/atoll_cases.h"

namespace {

// --- NUMERIC and HEX text forms ---------------------------------------------------

constexpr std::size_t kPool = 256;

// Values of every size: the bit length is uniform over 1..64, so short and full-width
// texts both occur, as they do among parameter values.
std::vector<std::uint64_t> MixedWidthValues() {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int> bits(1, 64);
  std::vector<std::uint64_t> values(kPool);
  for (auto& v : values) {
    const int n = bits(random);
    v = (random() >> (64 - n)) | (std::uint64_t{1} << (n - 1));
  }
  return values;
}

template <typename Value>
void IntegerToString(benchmark::State& state) {
  const auto values = MixedWidthValues();
  std::vector<Value> pool(kPool);
  for (std::size_t i = 0; i < kPool; ++i) pool[i] = values[i];
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = pool[i++ % kPool].ToString();
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_Text_NUMERIC_ToString(benchmark::State& state) { IntegerToString<NUMERIC>(state); }
BENCHMARK(BM_Text_NUMERIC_ToString);
void BM_Text_HEX_ToString(benchmark::State& state) { IntegerToString<HEX>(state); }
BENCHMARK(BM_Text_HEX_ToString);

// The floor: std::to_chars of the same values into a local buffer; range(0) is the base.
void BM_Text_ToChars(benchmark::State& state) {
  const auto values = MixedWidthValues();
  const int base = static_cast<int>(state.range(0));
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto result = std::to_chars(text, text + sizeof text, values[i++ % kPool], base);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Text_ToChars)->Arg(10)->Arg(16);

// --- dsatutil_atoll against the standard readers ---------------------------------

// The shared table's cases of the given base whose whole text is digits of that base,
// so that every reader consumes the same characters.
std::vector<const char*> DigitCases(std::uint32_t base) {
  std::vector<const char*> texts;
  for (const auto& c : nctest::kAtollCases) {
    if (c.base != base || c.text[0] == 0) continue;
    bool digits = true;
    for (const char* p = c.text; *p != 0; ++p) {
      const char d = *p;
      const bool ok = (d >= '0' && d <= '9') || (base == 16 && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F')));
      digits = digits && ok;
    }
    if (digits) texts.push_back(c.text);
  }
  return texts;
}

struct DigitTexts {
  explicit DigitTexts(std::uint32_t b) : base(b), texts(DigitCases(b)) {
    for (const char* t : texts) lengths.push_back(std::strlen(t));
  }
  std::uint32_t base;
  std::vector<const char*> texts;
  std::vector<std::size_t> lengths;  // from_chars wants the end; the others read to the NUL
};

void BM_Read_dsatutil_atoll(benchmark::State& state) {
  const DigitTexts d(static_cast<std::uint32_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint64_t value;
    dsatutil_atoll(&value, reinterpret_cast<const unsigned char*>(d.texts[i]), d.base);
    benchmark::DoNotOptimize(value);
    if (++i == d.texts.size()) i = 0;
  }
  state.counters["cases"] = static_cast<double>(d.texts.size());
}
BENCHMARK(BM_Read_dsatutil_atoll)->Arg(10)->Arg(16);

void BM_Read_from_chars(benchmark::State& state) {
  const DigitTexts d(static_cast<std::uint32_t>(state.range(0)));
  const int base = static_cast<int>(d.base);
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint64_t value = 0;
    const auto result = std::from_chars(d.texts[i], d.texts[i] + d.lengths[i], value, base);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(result.ptr);
    if (++i == d.texts.size()) i = 0;
  }
}
BENCHMARK(BM_Read_from_chars)->Arg(10)->Arg(16);

void BM_Read_strtoull(benchmark::State& state) {
  const DigitTexts d(static_cast<std::uint32_t>(state.range(0)));
  const int base = static_cast<int>(d.base);
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(d.texts[i], &end, base);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    if (++i == d.texts.size()) i = 0;
  }
}
BENCHMARK(BM_Read_strtoull)->Arg(10)->Arg(16);

}  // namespace
