// Events: what a sink receives, and the delivery rule: no call after unregistration
// returns, and a sink may unregister itself from inside its own call, also while a
// second back-end reports at the same time.
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "host/check/check_context.h"
#include "host/check/event_source.h"
#include "host/check/set_walk.h"

namespace netconnect::host::check {

namespace {

using namespace std::chrono_literals;

// How long a check waits for a back-end's first event before it says none came.
constexpr auto kFirstEvent = 500ms;
// How long a check waits after the last unregistration for a call that should not come.
constexpr auto kStraggler = 30ms;

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

std::string NoEvents(CheckContext& ctx) {
  ctx.Note("no event arrived within " + std::to_string(kFirstEvent.count()) +
           " ms; this back-end reports only when something happens, so delivery was not exercised");
  return "nothing to examine";
}

// Counts calls and those that come after it was closed (its unregistration returned).
class CountingSink : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* /*set*/) override { Count(); }
  void OnConnectMessage(const unsigned short* /*text*/) override { Count(); }
  void Close() { closed = true; }
  std::atomic<int> calls{0};
  std::atomic<int> late{0};

 private:
  void Count() {
    if (closed.load()) late.fetch_add(1);
    calls.fetch_add(1);
  }
  std::atomic<bool> closed{false};
};

// Reads what it is given as a careful listener does and keeps the first problem.
class ExaminingSink final : public INetConnectEvent {
 public:
  void OnConnectState(INetConnectStatus* set) override {
    Arrive();
    if (set == nullptr) return Problem("OnConnectState was called with a null record set");
    const WalkResult walk = Walk(*set);
    if (!walk.problem.empty()) return Problem("the event's record set, " + walk.problem);
    if (!walk.ended) {
      Problem("the event's record set never ends: MoveNext still answers true after " + std::to_string(kMaxRecords) +
              " records");
    }
    states.fetch_add(1);
  }
  void OnConnectMessage(const unsigned short* text) override {
    Arrive();
    if (text == nullptr) return Problem("OnConnectMessage was called with a null text");
    if (std::string problem = TextProblem("OnConnectMessage", text); !problem.empty()) return Problem(problem);
    messages.fetch_add(1);
  }
  std::string FirstProblem() {
    std::lock_guard lock(m_mutex);
    return m_problem;
  }
  std::atomic<bool> registering{false};
  std::thread::id registeringThread;
  std::atomic<int> insideRegister{0};
  std::atomic<int> calls{0};
  std::atomic<int> states{0};
  std::atomic<int> messages{0};
  std::atomic<bool> failed{false};

 private:
  void Arrive() {
    if (registering.load() && std::this_thread::get_id() == registeringThread) insideRegister.fetch_add(1);
    calls.fetch_add(1);
  }
  void Problem(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (m_problem.empty()) m_problem = text;
    failed = true;
  }
  std::mutex m_mutex;
  std::string m_problem;
};

std::string CheckEvents(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  static ExaminingSink sink;  // static: a late call must still find it
  sink.registeringThread = std::this_thread::get_id();
  sink.registering = true;
  ctx.Step("calling RegisterNetConnectEvent");
  backend.RegisterNetConnectEvent(&sink);
  sink.registering = false;
  EventSource& events = ctx.Events();
  ctx.Step("examining the events that arrive");
  WaitFor([&] { return sink.calls.load() >= 20 || sink.failed.load(); }, kFirstEvent);
  ctx.Step("calling UnRegisterNetConnectEvent");
  backend.UnRegisterNetConnectEvent(&sink);
  events.Stop();
  if (std::string problem = sink.FirstProblem(); !problem.empty()) throw CheckFailed(problem);
  if (sink.calls.load() == 0) return NoEvents(ctx);
  if (sink.insideRegister.load() > 0) {
    ctx.Note(std::to_string(sink.insideRegister.load()) +
             " event(s) arrived inside RegisterNetConnectEvent itself: allowed, but a host must expect it");
  }
  return std::to_string(sink.states.load()) + " state events walked and " + std::to_string(sink.messages.load()) +
         " messages read, every text NUL-terminated";
}

std::string CheckNoCallAfterUnregister(CheckContext& ctx) {
  constexpr std::size_t kCycles = 100;
  INetConnectBase& backend = ctx.Backend();
  static std::array<CountingSink, kCycles> sinks;  // one per cycle, so a late call names its cycle
  EventSource& events = ctx.Events();
  int calls = 0;
  for (std::size_t i = 0; i < kCycles; ++i) {
    ctx.Step("cycle " + std::to_string(i + 1) + ": registering");
    backend.RegisterNetConnectEvent(&sinks[i]);
    WaitFor([&] { return sinks[i].calls.load() > 0; }, 5ms);
    ctx.Step("cycle " + std::to_string(i + 1) + ": calling UnRegisterNetConnectEvent");
    backend.UnRegisterNetConnectEvent(&sinks[i]);
    sinks[i].Close();
  }
  std::this_thread::sleep_for(kStraggler);
  events.Stop();
  int late = 0;
  std::size_t firstLate = 0;
  for (std::size_t i = 0; i < kCycles; ++i) {
    calls += sinks[i].calls.load();
    if (sinks[i].late.load() > 0 && firstLate == 0) firstLate = i + 1;
    late += sinks[i].late.load();
  }
  if (late > 0) {
    throw CheckFailed(std::to_string(late) +
                      " call(s) reached a sink after its UnRegisterNetConnectEvent had returned"
                      " (first in cycle " +
                      std::to_string(firstLate) + " of " + std::to_string(kCycles) + ")");
  }
  if (calls == 0) return NoEvents(ctx);
  return std::to_string(kCycles) + " register/unregister cycles, " + std::to_string(calls) +
         " calls, none after unregistration";
}

std::string CheckRegisterTwice(CheckContext& ctx) {
  INetConnectBase& backend = ctx.Backend();
  static CountingSink sink;
  static CountingSink stranger;
  EventSource& events = ctx.Events();
  ctx.Step("registering one sink twice");
  backend.RegisterNetConnectEvent(&sink);
  backend.RegisterNetConnectEvent(&sink);
  ctx.Step("unregistering a sink that was never registered");
  backend.UnRegisterNetConnectEvent(&stranger);
  WaitFor([&] { return sink.calls.load() > 0; }, kFirstEvent);
  ctx.Step("unregistering the sink (twice, once per registration)");
  backend.UnRegisterNetConnectEvent(&sink);
  backend.UnRegisterNetConnectEvent(&sink);
  // A late call right after unregistration is no-call-after-unregister's to report; a sink
  // that keeps hearing events for a second is still registered.
  int settled = sink.calls.load();
  const bool quiet = WaitFor(
      [&] {
        std::this_thread::sleep_for(kStraggler);
        const int now = sink.calls.load();
        return std::exchange(settled, now) == now;
      },
      1000ms);
  events.Stop();
  if (stranger.calls.load() > 0) throw CheckFailed("a sink that was never registered was called");
  if (!quiet) throw CheckFailed("the sink registered twice still hears events after two unregistrations");
  if (settled == 0) return NoEvents(ctx);
  return "registering twice and unregistering an unknown sink did no harm";
}

// Unregisters itself from every back-end it was given, from inside its first call on
// each thread. With two back-ends both threads meet inside the sink first, so that each
// unregistration runs while the other back-end is in the middle of its call.
class LeavingSink final : public INetConnectEvent {
 public:
  LeavingSink(CheckContext& ctx, std::vector<std::pair<std::string, INetConnectBase*>> backends)
      : m_ctx(ctx), m_backends(std::move(backends)) {}
  void OnConnectState(INetConnectStatus* /*set*/) override { Leave("OnConnectState"); }
  void OnConnectMessage(const unsigned short* /*text*/) override { Leave("OnConnectMessage"); }
  std::atomic<int> arrived{0};
  std::atomic<int> left{0};
  std::atomic<int> acting{0};

 private:
  void Leave(const char* call) {
    const int me = arrived.fetch_add(1) + 1;
    if (me > static_cast<int>(m_backends.size())) return;  // calls already under way when it left
    acting.fetch_add(1);
    // Bounded: a back-end that reports nothing must not keep the other waiting.
    WaitFor([&] { return arrived.load() >= static_cast<int>(m_backends.size()); }, 200ms);
    for (const auto& [name, backend] : m_backends) {
      m_ctx.Step(std::string("inside the sink's own ") + call + ", calling UnRegisterNetConnectEvent on " + name);
      backend->UnRegisterNetConnectEvent(this);
    }
    left.fetch_add(1);
  }
  CheckContext& m_ctx;
  std::vector<std::pair<std::string, INetConnectBase*>> m_backends;
};

// Which back-ends the leaving sink is registered with.
enum class Leaving { OneBackend, TwoBackends };

std::string RunLeaving(CheckContext& ctx, Leaving leaving) {
  const bool withSecond = leaving == Leaving::TwoBackends;
  INetConnectBase& backend = ctx.Backend();
  std::vector<std::pair<std::string, INetConnectBase*>> backends = {{ctx.Role().name, &backend}};
  if (withSecond) backends.emplace_back("the second back-end", &ctx.SecondBackend());
  // Never destroyed: a back-end may still hold it when the child ends.
  auto* sink = new LeavingSink(ctx, backends);
  for (const auto& [name, b] : backends) {
    ctx.Step("registering the sink with " + name);
    b->RegisterNetConnectEvent(sink);
  }
  ctx.Events();
  if (withSecond) ctx.SecondEvents();
  ctx.Step("waiting for an event");
  if (!WaitFor([&] { return sink->arrived.load() > 0; }, kFirstEvent)) {
    for (const auto& [name, b] : backends) b->UnRegisterNetConnectEvent(sink);
    return NoEvents(ctx);
  }
  // Unbounded here: a deadlock is caught by the check's own timeout, which names the step.
  while (sink->left.load() < sink->acting.load() || sink->acting.load() == 0) std::this_thread::sleep_for(200us);
  if (!withSecond) return "the sink's UnRegisterNetConnectEvent from inside its own call returned";
  if (sink->acting.load() < 2) {
    ctx.Note("only one of the two back-ends called the sink before it left; the two calls did not overlap");
  }
  return "the sink's UnRegisterNetConnectEvent from inside its own call returned on both back-ends";
}

std::string CheckUnregisterInside(CheckContext& ctx) { return RunLeaving(ctx, Leaving::OneBackend); }
std::string CheckUnregisterInsideTwoBackends(CheckContext& ctx) { return RunLeaving(ctx, Leaving::TwoBackends); }

}  // namespace

std::vector<CheckCase> EventChecks() {
  return {
      {"events", RoleKind::Backend,
       "a registered sink's OnConnectState sets walk to an end and its texts are NUL-terminated (an event inside "
       "RegisterNetConnectEvent itself is a note)",
       CheckEvents},
      {"no-call-after-unregister", RoleKind::Backend,
       "over 100 register/unregister cycles while events flow, no sink is called after its "
       "UnRegisterNetConnectEvent returned",
       CheckNoCallAfterUnregister},
      {"register-twice", RoleKind::Backend, "registering one sink twice and unregistering an unknown one are harmless",
       CheckRegisterTwice},
      {"unregister-inside-call", RoleKind::Backend,
       "a sink that unregisters itself from inside its own call gets its call back (no deadlock)",
       CheckUnregisterInside},
      {"unregister-inside-call-two-backends", RoleKind::Backend,
       "the same while a second back-end (a simulated one) reports to the sink at the same time",
       CheckUnregisterInsideTwoBackends},
  };
}

}  // namespace netconnect::host::check
