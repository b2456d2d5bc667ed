// The parameter family's text forms and its number reader, against the standard
// conversions a caller would otherwise use, or the bare loop that is the floor.
#include <benchmark/benchmark.h>
#include <netconnect/parameter/parameters.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "testdata/atoll_cases.h"
#include "testdata/integer_cases.h"
#include "testdata/range_cases.h"
#include "testdata/real_cases.h"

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

// The floor: what ToString must do at least, the text formed by std::to_chars in a
// stack buffer and one std::string built from it; the base is fixed, as each class's is.
template <int kBase>
void ToCharsString(benchmark::State& state) {
  const auto values = MixedWidthValues();
  std::size_t i = 0;
  for (auto _ : state) {
    char area[64];
    const auto result = std::to_chars(area, area + sizeof area, values[i++ % kPool], kBase);
    std::string text(area, result.ptr);
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_Text_ToCharsString_Decimal(benchmark::State& state) { ToCharsString<10>(state); }
BENCHMARK(BM_Text_ToCharsString_Decimal);
void BM_Text_ToCharsString_Hex(benchmark::State& state) { ToCharsString<16>(state); }
BENCHMARK(BM_Text_ToCharsString_Hex);

// Reference: std::to_chars alone into a local buffer, no string; range(0) is the base.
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
  for (const auto& c : netconnect::test::kAtollCases) {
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

// --- FromString over the shared case tables ----------------------------------------

// Every text of a class's case table in turn, the edge cases the tests pin: a reference
// line per class, ns per text.
template <typename Value, typename Cases>
void ReadTable(benchmark::State& state, const Cases& cases) {
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.emplace_back(c.text);
  Value value;
  std::size_t i = 0;
  for (auto _ : state) {
    value.FromString(texts[i]);
    benchmark::DoNotOptimize(value.GetRawData()[0]);
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Read_NUMERIC_Table(benchmark::State& state) { ReadTable<NUMERIC>(state, netconnect::test::kNumericCases); }
BENCHMARK(BM_Read_NUMERIC_Table);
void BM_Read_HEX_Table(benchmark::State& state) { ReadTable<HEX>(state, netconnect::test::kHexCases); }
BENCHMARK(BM_Read_HEX_Table);
void BM_Read_REAL_Table(benchmark::State& state) { ReadTable<REAL>(state, netconnect::test::kRealCases); }
BENCHMARK(BM_Read_REAL_Table);
void BM_Read_RANGE_Table(benchmark::State& state) { ReadTable<RANGE>(state, netconnect::test::kRangeCases); }
BENCHMARK(BM_Read_RANGE_Table);

// --- REAL: the 992-digit text ------------------------------------------------------

// Doubles from random bit patterns (finite ones): every exponent is as likely, so the
// texts run from a few digits to the 767 significant digits of the smallest values.
std::vector<double> RandomDoubles() {
  std::mt19937_64 random(992);
  std::vector<double> values;
  while (values.size() < kPool) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

// Values assigned up front: assignment forms the text too, and is not what is measured.
std::vector<REAL> RealPool() {
  std::vector<REAL> pool(kPool);
  const auto values = RandomDoubles();
  for (std::size_t i = 0; i < kPool; ++i) pool[i] = values[i];
  return pool;
}

void BM_Text_REAL_GetData(benchmark::State& state) {
  auto pool = RealPool();
  unsigned char text[1000];
  std::size_t i = 0;
  int failed = 0;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      failed += pool[i++ % kPool].GetData(text, sizeof text) ? 0 : 1;
      benchmark::DoNotOptimize(text);
    }
  }
  if (failed != 0) state.SkipWithError("GetData refused a 1000-byte buffer");
}
BENCHMARK(BM_Text_REAL_GetData);

// After assignment the length is that of the 992-digit text, so ToString asks for at
// least as many significant digits as the double has and gives the same text.
void BM_Text_REAL_ToString(benchmark::State& state) {
  auto pool = RealPool();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = pool[i++ % kPool].ToString();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Text_REAL_ToString);

// What a caller would write instead.
void BM_Text_snprintf992g(benchmark::State& state) {
  const auto values = RandomDoubles();
  char text[1000];
  std::size_t i = 0;
  for (auto _ : state) {
    const int size = std::snprintf(text, sizeof text, "%.992g", values[i++ % kPool]);
    benchmark::DoNotOptimize(size);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Text_snprintf992g);

// --- BINARY: 512 bytes as hexadecimal text -----------------------------------------

constexpr std::size_t kBinaryBytes = 512;

std::vector<unsigned char> RandomBytes() {
  std::mt19937 random(512);
  std::vector<unsigned char> bytes(kBinaryBytes);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

void BM_Text_BINARY_ToString(benchmark::State& state) {
  const auto bytes = RandomBytes();
  BINARY value;
  value.SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  for (auto _ : state) {
    std::string text = value.ToString();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Text_BINARY_ToString);

// The floor: a table-driven encoder loop into a local buffer.
void BM_Text_HexEncoderLoop(benchmark::State& state) {
  const auto bytes = RandomBytes();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[2 * kBinaryBytes];
  for (auto _ : state) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      text[2 * i] = kDigits[bytes[i] >> 4];
      text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Text_HexEncoderLoop);

}  // namespace
