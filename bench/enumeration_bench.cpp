// Flat-record enumeration through the handle table, against walking the same merged
// set with its own getters and filling the same record, and the table's lookup of a
// saved but inactive handle, against a std::unordered_map find behind one indirect call
// (the virtual call a caller makes to reach EnumNextHandle). Both scale with the size
// of the set and of the table.
#include <benchmark/benchmark.h>
#include <netconnect/contracts/common_library.h>
#include <netconnect/netconnect.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/floor_fill.h"
#include "bench/floors/floor_bodies.h"
#include "bench/floors/floors.h"
#include "bench/vector_record_sets.h"
#include "recordset/CNetConnectStatusImpl.h"
#include "service/CNetConnectServiceImpl.h"

namespace {

using NETCONNECT_DATA::_EN_NETCONNECT_HANDLE;
using NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS;

constexpr std::size_t kBackends = 3;

// A merged status set over three back-ends sharing `records` records between them, as
// GetConnectStatus builds it. The merged set is heap-made because its Release deletes it.
class MergedStatus {
 public:
  explicit MergedStatus(std::size_t records) {
    for (std::size_t b = 0; b < kBackends; ++b) {
      const std::size_t share = records / kBackends + (b < records % kBackends ? 1 : 0);
      m_backends.push_back(std::make_unique<netconnect::bench::VectorStatusSet>(
          netconnect::bench::MakeStatusRows(share, static_cast<int>(b))));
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

void CheckRecords(benchmark::State& state, std::size_t records, std::size_t perWalk) {
  if (records != static_cast<std::size_t>(state.iterations()) * perWalk) state.SkipWithError("walk lost records");
  state.SetItemsProcessed(static_cast<std::int64_t>(records));
}

// One whole walk per iteration: EnumInitHandle, then EnumNextHandle until it stops
// answering 1. Callers hold the service through its interface, so the calls are virtual.
void BM_Enumerate_EnumNextHandle(benchmark::State& state) {
  const auto perWalk = static_cast<std::size_t>(state.range(0));
  MergedStatus merged(perWalk);
  CNetConnectServiceImpl service;
  INetConnectService* api = &service;
  api->SaveHandle(merged.get(), NETCONNECT_HANDLE_STATUS);
  // Both sides fill a record on a cache line of its own: zeroing one whose stores split
  // lines costs a third more, and the stack's placement changes from process to process.
  alignas(64) _ST_NETCONNECT_STATUS record;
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
  CheckRecords(state, records, perWalk);
}
BENCHMARK(BM_Enumerate_EnumNextHandle)->Arg(10)->Arg(1000)->Arg(3000)->Arg(100000);

// The same walk and the same flat record with the merged set's own getters, the lengths
// taken with VELK_wcslen as the record's filling rules require; `stepAllowed(set)` comes
// before each record, made by `makeCheck(set)` once the set exists.
template <typename MakeCheck>
void WalkWithGetters(benchmark::State& state, MakeCheck&& makeCheck) {
  const auto perWalk = static_cast<std::size_t>(state.range(0));
  MergedStatus merged(perWalk);
  INetConnectStatus* set = merged.get();
  auto stepAllowed = makeCheck(set);
  alignas(64) _ST_NETCONNECT_STATUS record;  // as the walk through the service fills it
  std::size_t records = 0;
  for (auto _ : state) {
    for (bool more = set->MoveFirst(); more && stepAllowed(set, &record); more = set->MoveNext()) {
      const int connectState = set->GetConnectState();
      const int type = set->GetConnectType();
      const int signal = set->GetSignalStrength();
      const unsigned short* device = set->GetDeviceName();
      const unsigned short* profile = set->GetProfileName();
      netconnect::bench::FillStatusFloor(record, connectState, type, signal, device, VELK_wcslen(device), profile,
                                         VELK_wcslen(profile));
      benchmark::DoNotOptimize(record);
      ++records;
    }
  }
  CheckRecords(state, records, perWalk);
}

// The floor: the walk with the getters, and before each record the lookup every call of
// the interface must make (the handle is found saved, of its kind and active), as a
// std::unordered_map find behind one call into the floor library.
void BM_Enumerate_MergedGettersLookedUp(benchmark::State& state) {
  struct SavedWalk final : netconnect::bench::FarHashLookup {};
  SavedWalk table;
  WalkWithGetters(state, [&table](INetConnectStatus* set) {
    table.table[set] = _ST_NETCONNECT_HANDLE{NETCONNECT_HANDLE_STATUS, true, true};
    netconnect::bench::HandleLookup* lookup = &table;
    benchmark::DoNotOptimize(lookup);  // the call stays indirect, as through the interface
    return [lookup](INetConnectStatus* walked, void* record) {
      return lookup->Next(walked, NETCONNECT_HANDLE_STATUS, record) == ENUM_NEXT_OK;
    };
  });
}
BENCHMARK(BM_Enumerate_MergedGettersLookedUp)->Arg(3000);

// Reference: the walk with the getters alone.
void BM_Enumerate_MergedGetters(benchmark::State& state) {
  WalkWithGetters(state, [](INetConnectStatus*) { return [](INetConnectStatus*, void*) { return true; }; });
}
BENCHMARK(BM_Enumerate_MergedGetters)->Arg(3000);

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

// A table of N saved handles, made once per program and size: a million of them take
// too long to save again for every repetition.
template <typename Table>
Table& Cached(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Table>> tables;
  auto& table = tables[count];
  if (!table) table = std::make_unique<Table>(count);
  return *table;
}

struct ServiceTable {
  explicit ServiceTable(std::size_t count) : keys(count) {
    for (const void* key : keys.saveOrder) service.SaveHandle(const_cast<void*>(key), NETCONNECT_HANDLE_STATUS);
  }
  HandleKeys keys;
  CNetConnectServiceImpl service;
};

// The timed loop of every lookup benchmark: `lookup(handle, record)` answers for one of
// the shuffled lookups per iteration, and every saved handle must be found inactive.
template <typename Lookup>
void MeasureLookups(benchmark::State& state, const HandleKeys& keys, Lookup&& lookup) {
  _ST_NETCONNECT_STATUS record;
  std::size_t i = 0;
  std::int64_t notActive = 0;
  for (auto _ : state) {
    notActive += lookup(keys.lookups[i++ & (HandleKeys::kLookups - 1)], &record) == ENUM_NEXT_NOT_ACTIVE ? 1 : 0;
    benchmark::DoNotOptimize(notActive);
  }
  if (notActive != state.iterations()) state.SkipWithError("a saved handle was not found inactive");
  state.SetItemsProcessed(state.iterations());
}

// A saved handle whose walk is not active: EnumNextHandle finds its entry and answers 3.
void BM_HandleLookup_EnumNextHandle(benchmark::State& state) {
  ServiceTable& table = Cached<ServiceTable>(static_cast<std::size_t>(state.range(0)));
  INetConnectService* api = &table.service;
  MeasureLookups(state, table.keys, [api](const void* handle, void* record) {
    return api->EnumNextHandle(handle, NETCONNECT_HANDLE_STATUS, record);
  });
}
BENCHMARK(BM_HandleLookup_EnumNextHandle)->Arg(10)->Arg(1000)->Arg(10000)->Arg(1000000);

// Reference floors: the same test built into this program (near calls). Kept whole and out
// of line, as the library's own operation is: the compiler may not inline it behind a
// guess of the caller's target.
template <typename Table>
class NearLookup : public netconnect::bench::HandleLookup {
 public:
  [[gnu::noipa]] int Next(const void* handle, _EN_NETCONNECT_HANDLE kind, void* record) override {
    return netconnect::bench::TableAnswer(table, handle, kind, record);
  }
  Table table;

 protected:
  ~NearLookup() = default;
};

// A lookup floor holding N saved handles, inserted in the save order of HandleKeys.
template <typename Base>
class Saved final : public Base {
 public:
  explicit Saved(std::size_t count) : keys(count) {
    _ST_NETCONNECT_HANDLE saved{};
    saved.eHandleType = NETCONNECT_HANDLE_STATUS;
    for (const void* key : keys.saveOrder) this->table.try_emplace(key, saved);
  }
  HandleKeys keys;
};

using HashLookup = Saved<netconnect::bench::FarHashLookup>;
using NearHashLookup = Saved<NearLookup<std::unordered_map<const void*, _ST_NETCONNECT_HANDLE>>>;
using TreeLookup = Saved<NearLookup<std::map<const void*, _ST_NETCONNECT_HANDLE>>>;

template <typename Table>
void MeasureTableLookups(benchmark::State& state) {
  Table& table = Cached<Table>(static_cast<std::size_t>(state.range(0)));
  netconnect::bench::HandleLookup* lookup = &table;
  benchmark::DoNotOptimize(lookup);  // the call stays indirect, as through the interface
  MeasureLookups(state, table.keys, [lookup](const void* handle, void* record) {
    return lookup->Next(handle, NETCONNECT_HANDLE_STATUS, record);
  });
}

// The floor: its find and test in the floor library, so the call crosses libraries as a
// caller's call into the plugin library does.
void BM_HandleLookup_UnorderedMapFind(benchmark::State& state) { MeasureTableLookups<HashLookup>(state); }
BENCHMARK(BM_HandleLookup_UnorderedMapFind)->Arg(10)->Arg(1000)->Arg(10000)->Arg(1000000);

// Reference: the same floor built into this program (a near call).
void BM_HandleLookup_UnorderedMapFindNear(benchmark::State& state) { MeasureTableLookups<NearHashLookup>(state); }
BENCHMARK(BM_HandleLookup_UnorderedMapFindNear)->Arg(10);

// Reference: a std::map, the ordered tree, behind the same call.
void BM_HandleLookup_StdMapFind(benchmark::State& state) { MeasureTableLookups<TreeLookup>(state); }
BENCHMARK(BM_HandleLookup_StdMapFind)->Arg(10)->Arg(1000000);

// Reference: the hashed find and test inlined into the loop, with no call at all.
void BM_HandleLookup_UnorderedMapFindInline(benchmark::State& state) {
  const NearHashLookup& table = Cached<NearHashLookup>(static_cast<std::size_t>(state.range(0)));
  MeasureLookups(state, table.keys, [&table](const void* handle, void* record) {
    return netconnect::bench::TableAnswer(table.table, handle, NETCONNECT_HANDLE_STATUS, record);
  });
}
BENCHMARK(BM_HandleLookup_UnorderedMapFindInline)->Arg(10);

}  // namespace
