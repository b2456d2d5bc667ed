/*
 * Turns the events that follow a connect into one answer: connected, failed, or none.
 * ConnectAndWait builds an OutcomeWatch, registers an EventTap that reports to it, then runs the
 * connect and blocks in Wait. Events reach Arrive, which settles on the first deciding state of
 * the dialled type and after it takes one message; a mutex and a condition variable join the two
 * sides. The tap has to be registered before the connect, or early events would be missed.
 */
#include "host/commands/dial_outcome.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <vector>

#include "host/session/event_tap.h"
#include "host/session/signals.h"

namespace netconnect::host {

namespace {

using Clock = std::chrono::steady_clock;
// How long the message may come after a failed state before the failure is told without it.
constexpr auto kMessageGrace = std::chrono::seconds(1);

const FieldValue* Find(const std::vector<Field>& fields, const char* key) {
  for (const auto& field : fields) {
    if (field.key == key) return &field.value;
  }
  return nullptr;
}

class OutcomeWatch final : public EventReceiver {
 public:
  OutcomeWatch(int type, const BackendDirectory& backends) : m_type(type), m_backend(backends.ForType(type)) {}

  void Arrive(const char* /*via*/, int /*code*/, const char* event, std::vector<Field> details) override {
    std::lock_guard lock(m_mutex);
    if (m_outcome.kind != DialOutcome::Kind::None && !m_message) {
      // The message after the outcome; each event comes by two paths, the first counts.
      if (const FieldValue* text = Find(details, "text"); text && std::string(event) == "message") {
        if (const auto* s = std::get_if<std::string>(text)) m_message = *s;
        m_changed.notify_all();
      }
      return;
    }
    if (m_outcome.kind != DialOutcome::Kind::None || std::string(event) != "state") return;
    // get_if on a null pointer gives null, so a missing field and one of another type both end at
    // the check below.
    const auto* type = std::get_if<long long>(Find(details, "type"));
    const auto* state = std::get_if<long long>(Find(details, "state"));
    if (type == nullptr || state == nullptr || *type != m_type) return;
    const FieldValue name = m_backend ? m_backend->StateName(static_cast<int>(*state)) : FieldValue(nullptr);
    const auto* text = std::get_if<std::string>(&name);
    // Dialling, and registration news that is no outcome of the dial.
    for (const char* passing : {"connecting", "searching", "home", "roaming"}) {
      if (text != nullptr && *text == passing) return;
    }
    // A state without a text name, as when no back-end descriptor was found, counts as Failed.
    m_outcome.kind = text != nullptr && *text == "connected" ? DialOutcome::Kind::Connected : DialOutcome::Kind::Failed;
    m_changed.notify_all();
  }

  DialOutcome Wait(Clock::time_point deadline, std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    std::stop_callback wake(stop, [this] {
      std::lock_guard inner(m_mutex);
      m_changed.notify_all();
    });
    m_changed.wait_until(lock, deadline,
                         [&] { return m_outcome.kind != DialOutcome::Kind::None || stop.stop_requested(); });
    // The outcome is settled; this further wait is for its message. With a 30 s limit, a state at
    // 12 s extends the wait to 13 s at most, and one at 29.5 s to 30.5 s.
    if (m_outcome.kind != DialOutcome::Kind::None) {
      m_changed.wait_until(lock, std::min(deadline + kMessageGrace, Clock::now() + kMessageGrace),
                           [&] { return m_message.has_value() || stop.stop_requested(); });
    }
    DialOutcome outcome = m_outcome;
    outcome.message = m_message.value_or("");
    return outcome;
  }

 private:
  const int m_type;
  const BackendDescriptor* m_backend;  // names the states of the connect's type
  std::mutex m_mutex;
  std::condition_variable m_changed;
  DialOutcome m_outcome;
  std::optional<std::string> m_message;
};

}  // namespace

const char* DialOutcomeName(DialOutcome::Kind kind) {
  switch (kind) {
    case DialOutcome::Kind::Connected:
      return "connected";
    case DialOutcome::Kind::Failed:
      return "failed";
    case DialOutcome::Kind::None:
      break;
  }
  return "none";
}

std::optional<DialOutcome> ConnectAndWait(Context& ctx, int type, std::chrono::seconds limit,
                                          const std::function<bool()>& connect) {
  // Declared before the tap, so it is destroyed after the tap that reports to it.
  OutcomeWatch watch(type, ctx.Backends());
  EventTap tap(ctx.Service(), watch);
  tap.Register();
  // Taken before the connect, so time spent in that call counts: with a 30 s limit, 5 s in connect
  // leave 25 s to wait.
  const auto deadline = Clock::now() + limit;
  if (!connect()) return std::nullopt;
  return watch.Wait(deadline, RunStopToken());
}

}  // namespace netconnect::host
