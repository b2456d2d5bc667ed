/*
 * Puts proxies between a plugin and a sibling plugin, which forward each call and report it as a
 * line of text. TracingPlugin is the entry: its QueryInterface swaps the sibling's interface for a
 * typed proxy, and that proxy in turn wraps the record sets it returns and the sinks it registers,
 * so calls in both directions are seen. The proxies of one sibling share its Tracer, which lives
 * in TracingPlugin::State, so none of them may be used after the TracingPlugin is gone. Object
 * names come from one process-wide table.
 */
#include "platform/container/tracing_proxies.h"

#include <netconnect/contracts/siblings.h>
#include <netconnect/utf16_string.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace netconnect::platform {

namespace {

// ---- formatting ------------------------------------------------------------

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // control characters; as unsigned it is copied unchanged. A line feed becomes \x0a, which
    // keeps each trace entry on one line.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A UTF-16 text from the other side. Scanning stops at a bound: a text without a
// terminator must not make the tracer read further than the plugin itself would.
std::string Text(const unsigned short* text) {
  if (text == nullptr) return "null";
  constexpr std::size_t kScan = 1024;
  constexpr std::size_t kShow = 64;
  std::size_t length = 0;
  while (length < kScan && text[length] != 0) ++length;
  const std::size_t shown = length < kShow ? length : kShow;
  std::string out = Quote(netconnect::ToUtf8(netconnect::Utf16View(text, shown)));
  // Tested before the shortened case, which a full scan would satisfy too. A text of 70 units
  // shows its first 64 and "... (70 units)"; one of 64 or fewer is shown whole.
  if (length == kScan) return out + "... (no terminator within " + std::to_string(kScan) + " units)";
  if (shown < length) return out + "... (" + std::to_string(length) + " units)";
  return out;
}

// 8-bit text in a buffer of known size, which may lack a terminator.
std::string Bytes(const char* buffer, std::size_t size) {
  if (buffer == nullptr) return "null";
  std::size_t length = 0;
  while (length < size && buffer[length] != 0) ++length;
  std::string out = Quote(std::string(buffer, length));
  // With a size of 24, a buffer of 24 non-zero bytes is shown in full with this note; a zero at
  // index 15 gives 15 characters and no note.
  if (length == size) out += " (no terminator within " + std::to_string(size) + " bytes)";
  return out;
}

std::string Bool(bool value) { return value ? "true" : "false"; }
std::string Int(long long value) { return std::to_string(value); }
// Tells only whether the pointer is null; the memory behind it is not read.
std::string Block(const void* block) { return block == nullptr ? "null" : "block"; }

// ---- names for the objects that cross -------------------------------------

// One name per object for the whole run ("status#3", "sink#1"), shared by every
// proxy, so a sink registered with three back-ends is recognisably the same sink.
class Names {
 public:
  static Names& Instance() {
    static Names names;
    return names;
  }
  std::string Of(const void* object, const std::string& kind) {
    if (object == nullptr) return "null";
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(object);
    // A known address keeps its first name, whatever `kind` is passed later.
    if (it != m_names.end()) return it->second;
    // Each kind counts from 1, so the first status set is "status#1" and the first sink "sink#1".
    std::string name = kind + "#" + std::to_string(++m_counters[kind]);
    m_names.emplace(object, name);
    return name;
  }
  // A released object's address may be reused by the next one.
  void Forget(const void* object) {
    std::lock_guard lock(m_mutex);
    // The counter is not taken back, so a new object at the same address gets a new number and is
    // not mistaken for the old one.
    m_names.erase(object);
  }

 private:
  std::mutex m_mutex;
  std::map<const void*, std::string> m_names;
  std::map<std::string, int> m_counters;
};

// ---- the tracer one sibling's proxies share -------------------------------

class Tracer {
 public:
  Tracer(std::string sibling, TraceFn fn) : m_sibling(std::move(sibling)), m_fn(std::move(fn)) {}

  // A call from the plugin into the sibling, once its outcome is known.
  void Down(const std::string& call, const std::string& outcome) const {
    Emit("plugin -> " + m_sibling + ": " + call + outcome);
  }
  // A call from the sibling into the plugin, as it starts (what it causes follows it).
  void Up(const std::string& call) const { Emit(m_sibling + " -> plugin: " + call); }

  // Runs `f`, reports it with its result formatted by `format`, passes exceptions on.
  template <typename F, typename Format>
  auto Call(const std::string& call, F&& f, Format&& format) const -> decltype(f()) {
    // The line is written when the call ends, so lines for anything that happens during the call
    // come before it. The exception is rethrown unchanged, which lets the plugin see the same
    // failure as without the tracer.
    try {
      // A void result cannot be stored or formatted, so this case needs a branch of its own,
      // chosen at compile time.
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        Down(call, "");
      } else {
        auto result = f();
        // Formatting happens after the call, so a formatter may also read output parameters that
        // the call has just filled.
        Down(call, " = " + format(result));
        return result;
      }
    } catch (const std::exception& e) {
      Down(call, std::string(" threw: ") + e.what());
      throw;
    } catch (...) {
      Down(call, " threw an exception of unknown type");
      throw;
    }
  }
  template <typename F>
  void Call(const std::string& call, F&& f) const {
    // For calls without a result to show; with a void `f` the empty formatter is never run.
    Call(call, std::forward<F>(f), [](auto) { return std::string(); });
  }

 private:
  void Emit(const std::string& line) const {
    // An empty trace function turns reporting off while calls are still forwarded.
    if (m_fn) m_fn(line);
  }
  std::string m_sibling;
  TraceFn m_fn;
};

// ---- record sets ----------------------------------------------------------

// `owned`: handed to the plugin, which ends it with Release (the proxy goes with it);
// otherwise the set lives only during an event call and the proxy with it.
class TracingStatusSet final : public INetConnectStatus {
 public:
  // The tracer is held by reference, so a set handed to the plugin must be released before the
  // TracingPlugin it came from is destroyed.
  TracingStatusSet(INetConnectStatus* inner, const Tracer& tracer, bool owned)
      : m_inner(inner), m_tracer(tracer), m_owned(owned), m_name(Names::Instance().Of(inner, "status")) {}
  // The inner set may already be released here; its address serves only as the key to remove.
  ~TracingStatusSet() { Names::Instance().Forget(m_inner); }
  const std::string& Name() const { return m_name; }

  void Release() override {
    m_tracer.Call(m_name + ".Release()", [&] { m_inner->Release(); });
    // Deleting comes last, after the trace line that still uses the name and the tracer. A set
    // that is not owned is a local variable of TracingSink::OnConnectState and must not be
    // deleted.
    if (m_owned) delete this;
  }
  int GetLastError() override {
    return m_tracer.Call(
        m_name + ".GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  bool MoveFirst() override {
    return m_tracer.Call(
        m_name + ".MoveFirst()", [&] { return m_inner->MoveFirst(); }, Bool);
  }
  bool MoveNext() override {
    return m_tracer.Call(
        m_name + ".MoveNext()", [&] { return m_inner->MoveNext(); }, Bool);
  }
  const unsigned short* GetProfileName() override {
    // The plugin gets the sibling's own pointer, so the text lives as long as the sibling lets it;
    // the tracer only copies what it prints.
    return m_tracer.Call(
        m_name + ".GetProfileName()", [&] { return m_inner->GetProfileName(); }, Text);
  }
  const unsigned short* GetDeviceName() override {
    return m_tracer.Call(
        m_name + ".GetDeviceName()", [&] { return m_inner->GetDeviceName(); }, Text);
  }
  int GetConnectState() override {
    return m_tracer.Call(
        m_name + ".GetConnectState()", [&] { return m_inner->GetConnectState(); }, Int);
  }
  int GetConnectType() override {
    return m_tracer.Call(
        m_name + ".GetConnectType()", [&] { return m_inner->GetConnectType(); }, Int);
  }
  int GetSignalStrength() override {
    return m_tracer.Call(
        m_name + ".GetSignalStrength()", [&] { return m_inner->GetSignalStrength(); }, Int);
  }

 private:
  INetConnectStatus* m_inner;
  const Tracer& m_tracer;
  bool m_owned;
  std::string m_name;
};

// Follows TracingStatusSet, but is created only for GetDeviceList and so always belongs to the
// plugin: Release ends both the inner set and this proxy, and must be the last call on it.
class TracingDeviceSet final : public INetConnectDeviceList {
 public:
  TracingDeviceSet(INetConnectDeviceList* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_name(Names::Instance().Of(inner, "devices")) {}
  ~TracingDeviceSet() { Names::Instance().Forget(m_inner); }
  const std::string& Name() const { return m_name; }

  void Release() override {
    m_tracer.Call(m_name + ".Release()", [&] { m_inner->Release(); });
    delete this;
  }
  int GetLastError() override {
    return m_tracer.Call(
        m_name + ".GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  bool MoveFirst() override {
    return m_tracer.Call(
        m_name + ".MoveFirst()", [&] { return m_inner->MoveFirst(); }, Bool);
  }
  bool MoveNext() override {
    return m_tracer.Call(
        m_name + ".MoveNext()", [&] { return m_inner->MoveNext(); }, Bool);
  }
  const unsigned short* GetDeviceName() override {
    return m_tracer.Call(
        m_name + ".GetDeviceName()", [&] { return m_inner->GetDeviceName(); }, Text);
  }
  const unsigned short* GetDeviceType() override {
    return m_tracer.Call(
        m_name + ".GetDeviceType()", [&] { return m_inner->GetDeviceType(); }, Text);
  }
  int GetConnectState() override {
    return m_tracer.Call(
        m_name + ".GetConnectState()", [&] { return m_inner->GetConnectState(); }, Int);
  }
  int GetConnectType() override {
    return m_tracer.Call(
        m_name + ".GetConnectType()", [&] { return m_inner->GetConnectType(); }, Int);
  }
  const unsigned short* GetMac() override {
    return m_tracer.Call(
        m_name + ".GetMac()", [&] { return m_inner->GetMac(); }, Text);
  }

 private:
  INetConnectDeviceList* m_inner;
  const Tracer& m_tracer;
  std::string m_name;
};

// ---- sinks the plugin registers, called by the sibling --------------------

class TracingSink final : public INetConnectEvent {
 public:
  // Named after the plugin's own sink, not the proxy, so the same sink shows the same name with
  // every sibling. For that reason the name is not forgotten when this proxy goes.
  TracingSink(INetConnectEvent* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_name(Names::Instance().Of(inner, "sink")) {}
  const std::string& Name() const { return m_name; }

  void OnConnectState(INetConnectStatus* status) override {
    // Passed on as null; a proxy around it would hide the null from the plugin and then fail on
    // its first call.
    if (status == nullptr) {
      m_tracer.Up(m_name + ".OnConnectState(null)");
      m_inner->OnConnectState(nullptr);
      return;
    }
    // Lives on the stack for this one call, so the plugin must not keep the pointer after
    // OnConnectState returns. Its name is dropped on return, and a later event gets a new one,
    // even for the same address.
    TracingStatusSet set(status, m_tracer, false);
    m_tracer.Up(m_name + ".OnConnectState(" + set.Name() + ")");
    m_inner->OnConnectState(&set);
  }
  void OnConnectMessage(const unsigned short* text) override {
    m_tracer.Up(m_name + ".OnConnectMessage(" + Text(text) + ")");
    m_inner->OnConnectMessage(text);
  }

 private:
  INetConnectEvent* m_inner;
  const Tracer& m_tracer;
  std::string m_name;
};

// The sibling's view of a plugin's listener. The event data is passed on untouched and traced only
// as null or not; the listener's answer goes back to the sibling without a trace line.
class TracingDeviceListener final : public IDeviceMgrEvent {
 public:
  TracingDeviceListener(IDeviceMgrEvent* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_name(Names::Instance().Of(inner, "listener")) {}
  const std::string& Name() const { return m_name; }

  bool OnDeviceMgrEvent(unsigned long event, void* data) override {
    m_tracer.Up(m_name + ".OnDeviceMgrEvent(event=" + std::to_string(event) + ", data=" + Block(data) + ")");
    return m_inner->OnDeviceMgrEvent(event, data);
  }

 private:
  IDeviceMgrEvent* m_inner;
  const Tracer& m_tracer;
  std::string m_name;
};

// One proxy per registered object, kept for the proxy's whole life: a sibling may
// still hold it after unregistering, and the same object must map to the same proxy
// so that unregistering finds what was registered.
template <typename Proxy, typename Inner>
class ProxyTable {
 public:
  explicit ProxyTable(const Tracer& tracer) : m_tracer(tracer) {}
  Proxy* For(Inner* inner) {
    // Null stays null, so the sibling sees a null registration just as the plugin made it.
    if (inner == nullptr) return nullptr;
    std::lock_guard lock(m_mutex);
    auto& slot = m_proxies[inner];
    // Built on first use only: registering one sink twice hands the sibling the same proxy twice,
    // so any handling of duplicates it has still works. The table keeps ownership, and the proxy's
    // address stays fixed while the map grows.
    if (!slot) slot = std::make_unique<Proxy>(inner, m_tracer);
    return slot.get();
  }
  // The proxy registered for `inner`, or null when it never was.
  Proxy* Find(Inner* inner) {
    std::lock_guard lock(m_mutex);
    // Uses find rather than operator[], so asking for an unknown object leaves no empty entry
    // behind.
    auto it = m_proxies.find(inner);
    return it == m_proxies.end() ? nullptr : it->second.get();
  }

 private:
  const Tracer& m_tracer;
  std::mutex m_mutex;
  std::map<Inner*, std::unique_ptr<Proxy>> m_proxies;
};

// ---- the sibling's interfaces ---------------------------------------------

class TracingBackend final : public INetConnectBase {
 public:
  TracingBackend(INetConnectBase* inner, const Tracer& tracer) : m_inner(inner), m_tracer(tracer), m_sinks(tracer) {}

  // Does not delete the proxy, unlike Release on a record set: TracingPlugin::State owns it and
  // may hand it out again for the same interface.
  void Release() override {
    m_tracer.Call("Release()", [&] { m_inner->Release(); });
  }
  int GetLastError() override {
    return m_tracer.Call(
        "GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override {
    return m_tracer.Call(
        "Connect(param=" + Block(param) + ", type=" + Int(type) + ")", [&] { return m_inner->Connect(param, type); },
        Bool);
  }
  bool Disconnect(const unsigned short* name) override {
    return m_tracer.Call(
        "Disconnect(name=" + Text(name) + ")", [&] { return m_inner->Disconnect(name); }, Bool);
  }
  void CancelConnect() override {
    m_tracer.Call("CancelConnect()", [&] { m_inner->CancelConnect(); });
  }
  INetConnectStatus* GetConnectStatus() override {
    return m_tracer.Call(
        "GetConnectStatus()",
        [&]() -> INetConnectStatus* {
          INetConnectStatus* set = m_inner->GetConnectStatus();
          // Wrapped inside the traced call, so the formatter below receives the proxy. That is
          // what makes its cast to TracingStatusSet valid and lets the trace line carry the set's
          // name.
          return set == nullptr ? nullptr : new TracingStatusSet(set, m_tracer, true);
        },
        [](INetConnectStatus* set) { return set ? static_cast<TracingStatusSet*>(set)->Name() : std::string("null"); });
  }
  INetConnectDeviceList* GetDeviceList() override {
    return m_tracer.Call(
        "GetDeviceList()",
        [&]() -> INetConnectDeviceList* {
          INetConnectDeviceList* set = m_inner->GetDeviceList();
          // The plugin becomes the owner and ends the proxy with Release; a null from the sibling
          // stays null.
          return set == nullptr ? nullptr : new TracingDeviceSet(set, m_tracer);
        },
        [](INetConnectDeviceList* set) {
          return set ? static_cast<TracingDeviceSet*>(set)->Name() : std::string("null");
        });
  }
  void RegisterNetConnectEvent(INetConnectEvent* sink) override {
    TracingSink* proxy = m_sinks.For(sink);
    // The sibling is given the proxy, so its later events pass through TracingSink before they
    // reach the plugin's sink.
    m_tracer.Call("RegisterNetConnectEvent(" + (proxy ? proxy->Name() : std::string("null")) + ")",
                  [&] { m_inner->RegisterNetConnectEvent(proxy); });
  }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override {
    // A sink never registered through this proxy is passed on as it is.
    TracingSink* proxy = m_sinks.Find(sink);
    // The sibling knows only the proxy's address, so unregistering with the plugin's own pointer
    // would not match what was registered.
    INetConnectEvent* forwarded = proxy ? static_cast<INetConnectEvent*>(proxy) : sink;
    // Looked up by the plugin's sink, this gives the name used at registration; a sink not seen
    // before gets its first name here.
    m_tracer.Call("UnRegisterNetConnectEvent(" + Names::Instance().Of(sink, "sink") + ")",
                  [&] { m_inner->UnRegisterNetConnectEvent(forwarded); });
  }
  bool IsReady() override {
    return m_tracer.Call(
        "IsReady()", [&] { return m_inner->IsReady(); }, Bool);
  }

 private:
  INetConnectBase* m_inner;
  const Tracer& m_tracer;
  // Destroyed with this proxy, and the sink proxies with it, so the sibling must have stopped
  // sending events by then.
  ProxyTable<TracingSink, INetConnectEvent> m_sinks;
};

class TracingDeviceManager final : public IMultiDeviceMgrNotify {
 public:
  TracingDeviceManager(IMultiDeviceMgrNotify* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_listeners(tracer) {}

  void Release() override {
    m_tracer.Call("Release()", [&] { m_inner->Release(); });
  }
  int GetLastError() override {
    return m_tracer.Call(
        "GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  void RegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    // Same scheme as the sinks of TracingBackend: one lasting proxy per listener, which
    // unregistering looks up again.
    TracingDeviceListener* proxy = m_listeners.For(listener);
    m_tracer.Call("RegisterDeviceMgrEvent(" + (proxy ? proxy->Name() : std::string("null")) + ")",
                  [&] { m_inner->RegisterDeviceMgrEvent(proxy); });
  }
  void UnRegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    TracingDeviceListener* proxy = m_listeners.Find(listener);
    IDeviceMgrEvent* forwarded = proxy ? static_cast<IDeviceMgrEvent*>(proxy) : listener;
    m_tracer.Call("UnRegisterDeviceMgrEvent(" + Names::Instance().Of(listener, "listener") + ")",
                  [&] { m_inner->UnRegisterDeviceMgrEvent(forwarded); });
  }

 private:
  IMultiDeviceMgrNotify* m_inner;
  const Tracer& m_tracer;
  ProxyTable<TracingDeviceListener, IDeviceMgrEvent> m_listeners;
};

class TracingSim final : public ISIMService {
 public:
  TracingSim(ISIMService* inner, const Tracer& tracer) : m_inner(inner), m_tracer(tracer) {}

  void Release() override {
    m_tracer.Call("Release()", [&] { m_inner->Release(); });
  }
  int GetLastError() override {
    return m_tracer.Call(
        "GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  // The buffer is shown only when the call succeeds, since a failed one need not have written
  // anything to it.
  bool GetIMSI(char* buffer) override {
    // The contract's buffer is 24 bytes; the tracer reads no further.
    return m_tracer.Call(
        "GetIMSI(buffer)", [&] { return m_inner->GetIMSI(buffer); },
        [&](bool ok) { return Bool(ok) + (ok ? ", buffer=" + Bytes(buffer, 24) : std::string()); });
  }

 private:
  ISIMService* m_inner;
  const Tracer& m_tracer;
};

class TracingNetworkInfo final : public INetworkInfo {
 public:
  TracingNetworkInfo(INetworkInfo* inner, const Tracer& tracer) : m_inner(inner), m_tracer(tracer) {}

  void Release() override {
    m_tracer.Call("Release()", [&] { m_inner->Release(); });
  }
  int GetLastError() override {
    return m_tracer.Call(
        "GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }
  bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* second) override {
    // The inputs are put into text before the call, because the sibling may overwrite them through
    // the same pointers. `second` is forwarded but does not appear in the trace.
    const std::string call = "GetRegisteredNetwork(first=" + (first ? Int(*first) : std::string("null")) +
                             ", record.flag=" + (record ? Int(record->byFlag) : std::string("null")) + ")";
    return m_tracer.Call(
        call, [&] { return m_inner->GetRegisteredNetwork(first, record, second); },
        [&](bool ok) {
          // The code is read only after a success and with a record present; the array's own size
          // bounds the scan if the terminator is missing.
          return Bool(ok) + (ok && record ? ", code=" + Bytes(record->szNetworkCode, sizeof record->szNetworkCode)
                                          : std::string());
        });
  }

 private:
  INetworkInfo* m_inner;
  const Tracer& m_tracer;
};

}  // namespace

struct TracingPlugin::State {
  State(std::string name, IBasePlugin* innerPlugin, std::map<int, TracedInterface> typedIds, TraceFn fn)
      : inner(innerPlugin), typed(std::move(typedIds)), tracer(std::move(name), std::move(fn)) {}

  // The proxy for an interface the sibling handed out, made once per interface.
  IBaseInterface* Wrap(int interfaceId, IBaseInterface* raw) {
    // Read without the lock, as the map does not change after construction.
    auto kind = typed.find(interfaceId);
    // An interface id that is not listed goes to the plugin unwrapped, so calls on it leave no
    // trace.
    if (raw == nullptr || kind == typed.end()) return raw;
    std::lock_guard lock(mutex);
    // The id is part of the key because one object may answer several ids: the same pointer under
    // two listed ids gets two proxies, each of the type its id calls for.
    auto& slot = proxies[{interfaceId, raw}];
    if (slot.first == nullptr) {
      switch (kind->second) {
        case TracedInterface::Backend: {
          // The cast is unchecked: the type listed for this id must be what the sibling really
          // returns for it. The same holds for the other cases.
          auto proxy = std::make_shared<TracingBackend>(static_cast<INetConnectBase*>(raw), tracer);
          // The first half is the pointer to hand out, the second keeps the proxy alive. A
          // shared_ptr<void> made from a typed one still destroys the real type, so one map can
          // own proxies of unrelated classes.
          slot = {static_cast<INetConnectBase*>(proxy.get()), proxy};
          break;
        }
        case TracedInterface::DeviceMgrNotify: {
          auto proxy = std::make_shared<TracingDeviceManager>(static_cast<IMultiDeviceMgrNotify*>(raw), tracer);
          slot = {static_cast<IMultiDeviceMgrNotify*>(proxy.get()), proxy};
          break;
        }
        case TracedInterface::Sim: {
          auto proxy = std::make_shared<TracingSim>(static_cast<ISIMService*>(raw), tracer);
          slot = {static_cast<ISIMService*>(proxy.get()), proxy};
          break;
        }
        case TracedInterface::NetworkInfo: {
          auto proxy = std::make_shared<TracingNetworkInfo>(static_cast<INetworkInfo*>(raw), tracer);
          slot = {static_cast<INetworkInfo*>(proxy.get()), proxy};
          break;
        }
      }
    }
    return slot.first;
  }

  IBasePlugin* inner;
  std::map<int, TracedInterface> typed;
  // Declared before `proxies` and therefore destroyed after them, as each proxy holds a reference
  // to it.
  Tracer tracer;
  std::mutex mutex;
  // (interface id, the sibling's interface) -> (the proxy as handed out, its owner).
  std::map<std::pair<int, IBaseInterface*>, std::pair<IBaseInterface*, std::shared_ptr<void>>> proxies;
};

// The sibling plugin is not owned: `inner` must outlive this object, which never deletes it.
TracingPlugin::TracingPlugin(std::string name, IBasePlugin* inner, std::map<int, TracedInterface> typed, TraceFn trace)
    : m_state(std::make_unique<State>(std::move(name), inner, std::move(typed), std::move(trace))) {}

// Defined here because destroying the unique_ptr needs the complete State type.
TracingPlugin::~TracingPlugin() = default;

// Forwards only; this object and the proxies it has handed out stay until the destructor runs.
void TracingPlugin::Release() {
  m_state->tracer.Call("plugin.Release()", [&] { m_state->inner->Release(); });
}
int TracingPlugin::GetLastError() {
  return m_state->tracer.Call(
      "plugin.GetLastError()", [&] { return m_state->inner->GetLastError(); }, Int);
}
void TracingPlugin::OnDestroy() {
  m_state->tracer.Call("plugin.OnDestroy()", [&] { m_state->inner->OnDestroy(); });
}
void TracingPlugin::SetPluginContainer(IPluginContainer* container) {
  // The sibling receives the container itself, so lookups it makes there do not pass through this
  // tracer.
  m_state->tracer.Call("plugin.SetPluginContainer(" + Block(container) + ")",
                       [&] { m_state->inner->SetPluginContainer(container); });
}
bool TracingPlugin::Init() {
  return m_state->tracer.Call(
      "plugin.Init()", [&] { return m_state->inner->Init(); }, Bool);
}

bool TracingPlugin::QueryInterface(int interfaceId, IBaseInterface** out) {
  // The result is formatted after the swap, so a sibling that answers true but gives no interface
  // shows up as "true, out=null".
  return m_state->tracer.Call(
      "QueryInterface(" + Int(interfaceId) + ")",
      [&] {
        const bool found = m_state->inner->QueryInterface(interfaceId, out);
        // Replaces the sibling's pointer before the plugin sees it. Asking again for the same id
        // and getting the same interface yields the same proxy, so the plugin can still compare
        // pointers.
        if (out != nullptr) *out = m_state->Wrap(interfaceId, *out);
        return found;
      },
      [&](bool found) { return Bool(found) + (out != nullptr && *out == nullptr ? ", out=null" : std::string()); });
}

int TracingPlugin::GetPluginType() {
  return m_state->tracer.Call(
      "plugin.GetPluginType()", [&] { return m_state->inner->GetPluginType(); }, Int);
}
const char* TracingPlugin::GetCLSID() {
  // The string is only copied into the trace; the caller receives the sibling's own pointer.
  return m_state->tracer.Call(
      "plugin.GetCLSID()", [&] { return m_state->inner->GetCLSID(); },
      [](const char* id) { return id ? Quote(id) : std::string("null"); });
}
int TracingPlugin::GetVersion() {
  return m_state->tracer.Call(
      "plugin.GetVersion()", [&] { return m_state->inner->GetVersion(); }, Int);
}
const char* TracingPlugin::GetPluginName() {
  return m_state->tracer.Call(
      "plugin.GetPluginName()", [&] { return m_state->inner->GetPluginName(); },
      [](const char* name) { return name ? Quote(name) : std::string("null"); });
}
bool TracingPlugin::IsAllowRelease() {
  return m_state->tracer.Call(
      "plugin.IsAllowRelease()", [&] { return m_state->inner->IsAllowRelease(); }, Bool);
}

}  // namespace netconnect::platform
