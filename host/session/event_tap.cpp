/*
 * Takes connection events from the service's plain callback and from a listener object, and turns
 * both into the same field lists for one EventReceiver. The callback has no object of its own, so
 * it finds the receiver and the naming in process-wide variables that the EventTap constructor
 * fills; the listener carries its own copies. Constructing a tap registers nothing: Register does
 * that, and the destructor undoes it. Exceptions stop at either entry point and are told on
 * stderr.
 */
#include "host/session/event_tap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

namespace netconnect::host {

namespace {

long long Number(int value) { return static_cast<long long>(value); }

// Nothing may leave a back-end's call into the host: an event that cannot be printed is
// dropped, and stderr says so. Called from inside a catch block.
void TellDropped(const char* via) noexcept {
  const char* why = nullptr;
  try {
    // Rethrows the exception being handled so its type can be examined here; with none in flight a
    // bare throw would end the process.
    throw;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "an exception of unknown type";
  }
  std::fprintf(stderr, "netconnect-host: an event from the %s was dropped: %s\n", via, why);
}

// The receiver of the tap in place and how it names states; the plain callback reaches
// them through these. Set before the registrations, cleared after they are undone.
std::atomic<EventReceiver*> g_receiver{nullptr};
// Not atomic itself: it is written before g_receiver is stored, so a callback that loads a
// non-null receiver also sees this naming.
EventNaming g_naming;

std::vector<Field> StateFields(const EventNaming& naming, int state, int type, int signal, FieldValue device,
                               FieldValue profile) {
  // A type no loaded back-end serves keeps its keys, with null for state_name, source and backend,
  // so the shape of the record does not depend on the lookup.
  const BackendDescriptor* backend = naming.backends ? naming.backends->ForType(type) : nullptr;
  std::vector<Field> fields = {
      {"state", Number(state)},      {"state_name", backend ? backend->StateName(state) : FieldValue(nullptr)},
      {"type", Number(type)},        {"signal", Number(signal)},
      {"device", std::move(device)}, {"profile", std::move(profile)}};
  if (naming.withSource) {
    fields.push_back({"source", backend ? FieldValue(backend->source) : FieldValue(nullptr)});
    fields.push_back({"backend", backend ? FieldValue(backend->plugin) : FieldValue(nullptr)});
  }
  return fields;
}

bool OnCallback(int code, void* data) {
  try {
    EventReceiver* receiver = g_receiver.load();
    if (receiver == nullptr || data == nullptr) return true;
    // The code alone decides what `data` points to: a flat status record, a UTF-16 text, or
    // something unknown that is passed on without being read.
    if (code == NETCONNECT_EVENT_STATE) {
      const auto& r = *static_cast<const _ST_NETCONNECT_STATUS*>(data);
      receiver->Arrive("callback", code, "state",
                       StateFields(g_naming, r.nConnectState, r.nConnectType, r.nSignalStrength,
                                   Utf8OrEmpty(r.szDeviceName), Utf8OrEmpty(r.szProfileName)));
    } else if (code == NETCONNECT_EVENT_MESSAGE) {
      receiver->Arrive("callback", code, "message", {{"text", Utf8OrEmpty(static_cast<const unsigned short*>(data))}});
    } else {
      receiver->Arrive("callback", code, "other", {});
    }
  } catch (...) {
    TellDropped("callback");
  }
  // The answer is true on every path, also when the event was dropped or no receiver is set.
  return true;
}

}  // namespace

std::vector<Field> ArrivalFields(std::chrono::milliseconds elapsed, const char* via, int code, const char* event,
                                 std::vector<Field> details) {
  std::vector<Field> fields = {{"time_ms", static_cast<long long>(elapsed.count())},
                               {"via", std::string(via)},
                               {"code", Number(code)},
                               {"event", std::string(event)}};
  // Details follow the four fixed keys in their own order.
  for (auto& field : details) fields.push_back(std::move(field));
  return fields;
}

// Builds one sample state event and one sample message and collects their keys, so the list
// follows the code that writes the fields. The default naming has withSource on, which brings in
// source and backend; the message repeats the four leading keys, which are skipped, and adds only
// text at the end, 13 names in all.
std::vector<std::string> ArrivalFieldNames() {
  std::vector<std::string> names;
  for (const auto& details :
       {StateFields(EventNaming{}, 0, 0, 0, nullptr, nullptr), std::vector<Field>{{"text", nullptr}}}) {
    for (const auto& field : ArrivalFields(std::chrono::milliseconds(0), "", 0, "", details)) {
      if (std::find(names.begin(), names.end(), field.key) == names.end()) names.push_back(field.key);
    }
  }
  return names;
}

// The back-ends call this object themselves, with their own record set or text.
class EventTap::Listener final : public INetConnectEvent {
 public:
  Listener(EventReceiver& receiver, EventNaming naming) : m_receiver(receiver), m_naming(naming) {}
  void OnConnectState(INetConnectStatus* status) override {
    try {
      // A null or empty record set is still reported as a state event, with zeros for the numbers
      // and null for the texts.
      if (status == nullptr || !status->MoveFirst()) {
        m_receiver.Arrive("listener", NETCONNECT_EVENT_STATE, "state",
                          StateFields(m_naming, 0, 0, 0, nullptr, nullptr));
        return;
      }
      // The getters in the order the service reads them; the set stays the back-end's.
      const int state = status->GetConnectState();
      const int type = status->GetConnectType();
      const int signal = status->GetSignalStrength();
      FieldValue device = TextField(status->GetDeviceName());
      FieldValue profile = TextField(status->GetProfileName());
      m_receiver.Arrive("listener", NETCONNECT_EVENT_STATE, "state",
                        StateFields(m_naming, state, type, signal, std::move(device), std::move(profile)));
    } catch (...) {
      TellDropped("listener");
    }
  }
  void OnConnectMessage(const unsigned short* text) override {
    try {
      m_receiver.Arrive("listener", NETCONNECT_EVENT_MESSAGE, "message", {{"text", TextField(text)}});
    } catch (...) {
      TellDropped("listener");
    }
  }

 private:
  EventReceiver& m_receiver;
  const EventNaming m_naming;
};

EventTap::EventTap(INetConnectService& service, EventReceiver& receiver, EventNaming naming)
    : m_service(service), m_listener(std::make_unique<Listener>(receiver, naming)) {
  // The naming goes in before the receiver, whose store makes both visible to the callback. Only
  // the pointer to the directory is copied, so the directory must outlive the tap.
  g_naming = naming;
  g_receiver.store(&receiver);
}

EventTap::~EventTap() {
  // The flags limit this to what the service accepted, so a tap that was never registered, or only
  // half, is undone correctly.
  if (m_callback) m_service.UnRegisterNetConnectEvent(&OnCallback);
  if (m_listenerRegistered) m_service.UnRegisterNetConnectEvent(m_listener.get());
  g_receiver.store(nullptr);
}

bool EventTap::Register() {
  m_callback = m_service.RegisterNetConnectEvent(&OnCallback);
  // Tried even when the callback was refused, so one path may be live although the result is
  // false.
  m_listenerRegistered = m_service.RegisterNetConnectEvent(m_listener.get());
  return m_callback && m_listenerRegistered;
}

}  // namespace netconnect::host
