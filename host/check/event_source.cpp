#include "host/check/event_source.h"

#include <chrono>

#include "platform/siblings/sim_backend.h"

namespace netconnect::host::check {

EventSource::EventSource(const std::string& role, int connectType, INetConnectBase& backend) {
  netconnect::sim::SimBackend* simulated = netconnect::sim::FindBackend(role);
  if (simulated == nullptr || static_cast<INetConnectBase*>(simulated) != &backend) return;
  netconnect::sim::TimelineEvent state;
  state.backend = role;
  state.records = {{"check profile", "check device", 1, connectType, 50}};
  netconnect::sim::TimelineEvent message;
  message.backend = role;
  message.kind = netconnect::sim::TimelineEvent::Kind::Message;
  message.message = "check message";
  m_thread = std::thread([this, simulated, state, message] {
    while (!m_stop.load()) {
      for (const auto* event : {&state, &message}) {
        try {
          simulated->Report(*event);
        } catch (...) {
          // A sink that throws costs only its own event.
        }
        // A short pause keeps two cores free for the checking thread under a sanitizer.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  });
}

EventSource::~EventSource() { Stop(); }

void EventSource::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace netconnect::host::check
