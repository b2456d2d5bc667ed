// Flat-record enumeration through the handle table, against walking the same merged
// set with its own getters, and the table's lookup of a saved but inactive handle,
// against a bare std::map find with the same keys.
#include <benchmark/benchmark.h>
#include <netconnect/netconnect.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/floor_fill.h"
#include "bench/vector_record_sets.h"
#include "recordset/CNetConnectStatusImpl.h"
#include "service/CNetConnectServiceImpl.h"

namespace {

using NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS;

constexpr std::size_t kBackends = 3;
constexpr std::size_t kRecordsPerBackend = 1000;

// A merged status set over three back-ends of 1,000 records each, as GetConnectStatus
// builds it. The merged set is heap-made because its Release deletes it.
class MergedStatus {
 public:
  MergedStatus() {
    for (std::size_t b = 0; b < kBackends; ++b) {
      m_backends.push_back(std::make_unique<netconnect::bench::VectorStatusSet>(
          netconnect::bench::MakeStatusRows(kRecordsPerBackend, static_cast<int>(b))));
    }
    m_merged = new CNetConnectStatusImpl;
    for (auto& set : m_backends) m_merged->AddNetConnectStatus(set.get());
  }
  MergedStatus(const MergedStatus&) = delete;
  MergedStatus& operator=(const MergedStatus&) = delete;
  ~MergedStatus() { m_merged->Release(); }

  CNetConnectStatusImpl* get() const { return m_merged; }

 private:
  std::vector<std::unique_ptr<netconnect::bench::VectorStatusSet>> m_backends;
  CNetConnectStatusImpl* m_merged = nullptr;
};

// One whole walk per iteration: EnumInitHandle, then EnumNextHandle until it stops
// answering 1. Callers hold the service through its interface, so the calls are virtual.
void BM_Enumerate_EnumNextHandle(benchmark::State& state) {
  MergedStatus merged;
  CNetConnectServiceImpl service;
  INetConnectService* api = &service;
  api->SaveHandle(merged.get(), NETCONNECT_HANDLE_STATUS);
  _ST_NETCONNECT_STATUS record;
  std::size_t records = 0;
  {
    netconnect::bench::AllocationScope allocations(state);
    for (auto _ : state) {
      api->EnumInitHandle(merged.get(), NETCONNECT_HANDLE_STATUS);
      while (api->EnumNextHandle(merged.get(), NETCONNECT_HANDLE_STATUS, &record) == ENUM_NEXT_OK) {
        benchmark::DoNotOptimize(record);
        ++records;
      }
    }
  }
  if (records != static_cast<std::size_t>(state.iterations()) * kBackends * kRecordsPerBackend)
    state.SkipWithError("walk lost records");
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
}
BENCHMARK(BM_Enumerate_EnumNextHandle);

// The same walk and the same flat record, with the merged set's own getters.
void BM_Enumerate_MergedGetters(benchmark::State& state) {
  MergedStatus merged;
  INetConnectStatus* set = merged.get();
  _ST_NETCONNECT_STATUS record;
  std::size_t records = 0;
  for (auto _ : state) {
    for (bool more = set->MoveFirst(); more; more = set->MoveNext()) {
      const int connectState = set->GetConnectState();
      const int type = set->GetConnectType();
      const int signal = set->GetSignalStrength();
      const unsigned short* device = set->GetDeviceName();
      const unsigned short* profile = set->GetProfileName();
      netconnect::bench::FillStatusFloor(record, connectState, type, signal, device,
                                         netconnect::Utf16Traits::length(device), profile,
                                         netconnect::Utf16Traits::length(profile));
      benchmark::DoNotOptimize(record);
      ++records;
    }
  }
  if (records != static_cast<std::size_t>(state.iterations()) * kBackends * kRecordsPerBackend)
    state.SkipWithError("walk lost records");
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
}
BENCHMARK(BM_Enumerate_MergedGetters);

// N distinct handle addresses, saved in a shuffled order (as sets come and go), and
// a long shuffled sequence of lookups among them. Both sides use the same two orders.
struct HandleKeys {
  explicit HandleKeys(std::size_t count) : storage(count) {
    std::mt19937_64 random(count);
    std::vector<const void*> keys;
    for (auto& slot : storage) keys.push_back(&slot);
    std::shuffle(keys.begin(), keys.end(), random);
    saveOrder = keys;
    lookups.resize(kLookups);
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    for (auto& key : lookups) key = keys[pick(random)];
  }
  static constexpr std::size_t kLookups = 1 << 14;
  // Each handle stands for a record set of its own; 64 bytes apart, like small heap objects.
  std::vector<std::array<std::byte, 64>> storage;
  std::vector<const void*> saveOrder;
  std::vector<const void*> lookups;
};

// A saved handle whose walk is not active: EnumNextHandle finds its entry and answers 3.
void BM_HandleLookup_EnumNextHandle(benchmark::State& state) {
  const HandleKeys keys(static_cast<std::size_t>(state.range(0)));
  CNetConnectServiceImpl service;
  INetConnectService* api = &service;
  for (const void* key : keys.saveOrder) api->SaveHandle(const_cast<void*>(key), NETCONNECT_HANDLE_STATUS);
  _ST_NETCONNECT_STATUS record;
  std::size_t i = 0;
  std::int64_t notActive = 0;
  for (auto _ : state) {
    const int result =
        api->EnumNextHandle(keys.lookups[i++ & (HandleKeys::kLookups - 1)], NETCONNECT_HANDLE_STATUS, &record);
    notActive += result == ENUM_NEXT_NOT_ACTIVE ? 1 : 0;
    benchmark::DoNotOptimize(notActive);
  }
  if (notActive != state.iterations()) state.SkipWithError("a saved handle was not found inactive");
}
BENCHMARK(BM_HandleLookup_EnumNextHandle)->Arg(10)->Arg(1000)->Arg(10000);

// The floor: find in a std::map with the same keys, inserted in the same order, and
// the same test of the entry's kind and state.
void BM_HandleLookup_StdMapFind(benchmark::State& state) {
  const HandleKeys keys(static_cast<std::size_t>(state.range(0)));
  std::map<const void*, _ST_NETCONNECT_HANDLE> table;
  _ST_NETCONNECT_HANDLE saved{};
  saved.eHandleType = NETCONNECT_HANDLE_STATUS;
  for (const void* key : keys.saveOrder) table.try_emplace(key, saved);
  std::size_t i = 0;
  std::int64_t notActive = 0;
  for (auto _ : state) {
    const auto it = table.find(keys.lookups[i++ & (HandleKeys::kLookups - 1)]);
    const bool inactive =
        it == table.end() || it->second.eHandleType != NETCONNECT_HANDLE_STATUS || !it->second.bEnumActive;
    notActive += inactive ? 1 : 0;
    benchmark::DoNotOptimize(notActive);
  }
  if (notActive != state.iterations()) state.SkipWithError("a saved handle was not found inactive");
}
BENCHMARK(BM_HandleLookup_StdMapFind)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
