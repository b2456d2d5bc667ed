#pragma once
// Heap allocations made by the calling thread, counted by the global operator new
// that every benchmark program replaces (alloc_counter.cpp). The count covers the
// plugin library too: its calls to operator new bind to the program's definition.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace netconnect::bench {

// Allocations by this thread since it started.
std::uint64_t ThreadAllocations() noexcept;

// Counts the allocations of one timed loop and reports them per iteration as the
// counter "allocs_per_iter" (averaged over threads in a threaded benchmark).
class AllocationScope {
 public:
  explicit AllocationScope(benchmark::State& state) : m_state(state), m_start(ThreadAllocations()) {}
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;
  ~AllocationScope() {
    const auto made = static_cast<double>(ThreadAllocations() - m_start);
    const auto iterations = static_cast<double>(m_state.iterations());
    m_state.counters["allocs_per_iter"] =
        benchmark::Counter(iterations > 0 ? made / iterations : 0.0, benchmark::Counter::kAvgThreads);
  }

 private:
  benchmark::State& m_state;
  std::uint64_t m_start;
};

}  // namespace netconnect::bench
