/*
 * Sits between the plugin and its siblings and traces calls in both directions. Calls going down
 * pass through a proxy of the sibling's interface, which forwards them to the real object; record
 * sets that come back are wrapped too. Sinks and listeners are swapped for proxies when they are
 * registered, so events coming up are traced before they reach the real receiver. MakeSiblingProxy
 * picks the proxy class by kind and leaves its lifetime to the caller's owner. The proxies keep a
 * reference to the tracer, which must outlive them.
 */
#include "platform/tracing/tracing_siblings.h"

#include <netconnect/contracts/siblings.h>

#include <map>
#include <mutex>

#include "platform/tracing/object_names.h"
#include "platform/tracing/tracing_record_sets.h"

namespace netconnect::platform::trace {

namespace {

// ---- sinks the plugin registers, called by the sibling --------------------

class TracingSink final : public INetConnectEvent {
 public:
  // The sink is held as a plain pointer and never deleted here, so it must stay alive as long as
  // events can arrive. Its name is fetched once and prefixes every event line.
  TracingSink(INetConnectEvent* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_name(ObjectNames::Instance().Of(inner, "sink")) {}
  const std::string& Name() const { return m_name; }

  void OnConnectState(INetConnectStatus* status) override {
    if (status == nullptr) {
      m_tracer.Up(m_name + ".OnConnectState(null)");
      m_inner->OnConnectState(nullptr);
      return;
    }
    // This proxy lives on the stack and ends with the call, so the sink may walk it only until it
    // returns and must not keep the pointer. It is built before the trace line, which needs its
    // name.
    TracingStatusSet set(status, m_tracer, ProxyLife::ScopedToCall);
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

class TracingDeviceListener final : public IDeviceMgrEvent {
 public:
  TracingDeviceListener(IDeviceMgrEvent* inner, const Tracer& tracer)
      : m_inner(inner), m_tracer(tracer), m_name(ObjectNames::Instance().Of(inner, "listener")) {}
  const std::string& Name() const { return m_name; }

  // Traced before forwarding, so the line precedes whatever the listener does in response. The
  // listener's answer goes back to the sibling unchanged and is not part of the trace line.
  bool OnDeviceMgrEvent(unsigned long event, void* data) override {
    m_tracer.Up(m_name + ".OnDeviceMgrEvent(event=" + std::to_string(event) + ", data=" + Block(data) + ")");
    return m_inner->OnDeviceMgrEvent(event, data);
  }

 private:
  IDeviceMgrEvent* m_inner;
  const Tracer& m_tracer;
  std::string m_name;
};

// One proxy per registered object, kept for the proxy's whole life: a sibling may still
// hold it after unregistering, and the same object must map to the same proxy so that
// unregistering finds what was registered. `kind` names the objects ("sink").
template <typename Proxy, typename Inner>
class ProxyTable {
 public:
  ProxyTable(const Tracer& tracer, const char* kind) : m_tracer(tracer), m_kind(kind) {}

  // Registers the proxy of `inner` through `forward`, traced as "op(name)".
  template <typename Forward>
  void Register(const char* op, Inner* inner, Forward&& forward) {
    // For has released m_mutex before `forward` runs, so a sibling that reenters the table while
    // registering does not deadlock. A null object gives a null proxy, which is traced as "null"
    // and still forwarded.
    Proxy* proxy = For(inner);
    m_tracer.Call(std::string(op) + "(" + (proxy ? proxy->Name() : std::string("null")) + ")", [&] { forward(proxy); });
  }
  // Unregisters what was registered for `inner`; one never registered here is passed on as it is.
  template <typename Forward>
  void Unregister(const char* op, Inner* inner, Forward&& forward) {
    // The sibling knows a registered object only by its proxy's address, so that address must be
    // passed down again. The lookup creates nothing, and the entry stays in the table afterwards.
    Proxy* proxy = Find(inner);
    Inner* forwarded = proxy ? static_cast<Inner*>(proxy) : inner;
    m_tracer.Call(std::string(op) + "(" + ObjectNames::Instance().Of(inner, m_kind) + ")", [&] { forward(forwarded); });
  }

 private:
  Proxy* For(Inner* inner) {
    if (inner == nullptr) return nullptr;
    std::lock_guard lock(m_mutex);
    // A new key starts with an empty slot. If building the proxy throws, the slot stays empty: the
    // next For tries again, and Find reports the object as not registered. The proxy sits on the
    // heap, so the returned pointer survives later growth of the map.
    auto& slot = m_proxies[inner];
    if (!slot) slot = std::make_unique<Proxy>(inner, m_tracer);
    return slot.get();
  }
  Proxy* Find(Inner* inner) {
    std::lock_guard lock(m_mutex);
    auto it = m_proxies.find(inner);
    return it == m_proxies.end() ? nullptr : it->second.get();
  }
  const Tracer& m_tracer;
  // Must equal the kind the proxy's constructor passes to ObjectNames, so that registering and
  // unregistering ask for the name in the same way. Only the pointer is kept; the callers pass
  // string literals.
  const char* m_kind;
  std::mutex m_mutex;
  std::map<Inner*, std::unique_ptr<Proxy>> m_proxies;
};

// ---- the siblings' interfaces ---------------------------------------------

class TracingBackend final : public TracingBase<INetConnectBase> {
 public:
  TracingBackend(INetConnectBase* inner, const Tracer& tracer) : TracingBase(inner, tracer), m_sinks(tracer, "sink") {}

  bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) override {
    return Traced(
        "Connect(param=" + Block(param) + ", type=" + Int(type) + ")", [&] { return m_inner->Connect(param, type); },
        Bool);
  }
  bool Disconnect(const unsigned short* name) override {
    return Traced(
        "Disconnect(name=" + Text(name) + ")", [&] { return m_inner->Disconnect(name); }, Bool);
  }
  void CancelConnect() override {
    Traced("CancelConnect()", [&] { m_inner->CancelConnect(); });
  }
  // Wrapping happens inside the traced call, so the formatter receives the proxy and can report
  // its name, and the caller walks a set whose own calls are traced.
  INetConnectStatus* GetConnectStatus() override {
    return Traced(
        "GetConnectStatus()", [&] { return WrapOwned<TracingStatusSet>(m_inner->GetConnectStatus(), m_tracer); },
        NameOf<TracingStatusSet, INetConnectStatus>);
  }
  INetConnectDeviceList* GetDeviceList() override {
    return Traced(
        "GetDeviceList()", [&] { return WrapOwned<TracingDeviceSet>(m_inner->GetDeviceList(), m_tracer); },
        NameOf<TracingDeviceSet, INetConnectDeviceList>);
  }
  void RegisterNetConnectEvent(INetConnectEvent* sink) override {
    m_sinks.Register("RegisterNetConnectEvent", sink,
                     [&](INetConnectEvent* s) { m_inner->RegisterNetConnectEvent(s); });
  }
  void UnRegisterNetConnectEvent(INetConnectEvent* sink) override {
    m_sinks.Unregister("UnRegisterNetConnectEvent", sink,
                       [&](INetConnectEvent* s) { m_inner->UnRegisterNetConnectEvent(s); });
  }
  bool IsReady() override {
    return Traced(
        "IsReady()", [&] { return m_inner->IsReady(); }, Bool);
  }

 private:
  // The sink proxies end with this object, so the owner must keep it until the back-end sends no
  // more events.
  ProxyTable<TracingSink, INetConnectEvent> m_sinks;
};

class TracingDeviceManager final : public TracingBase<IMultiDeviceMgrNotify> {
 public:
  TracingDeviceManager(IMultiDeviceMgrNotify* inner, const Tracer& tracer)
      : TracingBase(inner, tracer), m_listeners(tracer, "listener") {}

  void RegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    m_listeners.Register("RegisterDeviceMgrEvent", listener,
                         [&](IDeviceMgrEvent* l) { m_inner->RegisterDeviceMgrEvent(l); });
  }
  void UnRegisterDeviceMgrEvent(IDeviceMgrEvent* listener) override {
    m_listeners.Unregister("UnRegisterDeviceMgrEvent", listener,
                           [&](IDeviceMgrEvent* l) { m_inner->UnRegisterDeviceMgrEvent(l); });
  }

 private:
  ProxyTable<TracingDeviceListener, IDeviceMgrEvent> m_listeners;
};

class TracingSim final : public TracingBase<ISIMService> {
 public:
  using TracingBase::TracingBase;
  // The buffer is output only: it is read after the inner call, and only when that returned true.
  bool GetIMSI(char* buffer) override {
    // The contract's buffer is 24 bytes; the tracer reads no further.
    return Traced(
        "GetIMSI(buffer)", [&] { return m_inner->GetIMSI(buffer); },
        [&](bool ok) { return Bool(ok) + (ok ? ", buffer=" + Bytes(buffer, 24) : std::string()); });
  }
};

class TracingNetworkInfo final : public TracingBase<INetworkInfo> {
 public:
  using TracingBase::TracingBase;
  bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* second) override {
    // The inputs are put into text before the call, which receives the same pointers and may
    // change what they point to. With both null the text is "GetRegisteredNetwork(first=null,
    // record.flag=null)". `second` is forwarded but not traced.
    const std::string call = "GetRegisteredNetwork(first=" + (first ? Int(*first) : std::string("null")) +
                             ", record.flag=" + (record ? Int(record->byFlag) : std::string("null")) + ")";
    return Traced(
        call, [&] { return m_inner->GetRegisteredNetwork(first, record, second); },
        [&](bool ok) {
          return Bool(ok) + (ok && record ? ", code=" + Bytes(record->szNetworkCode, sizeof record->szNetworkCode)
                                          : std::string());
        });
  }
};

// The proxy of one kind, owned by `owner`, handed out as the interface it stands for.
template <typename Proxy, typename Interface>
IBaseInterface* Make(IBaseInterface* raw, const Tracer& tracer, std::shared_ptr<void>& owner) {
  // The cast is unchecked: `raw` must really be an Interface, so `kind` has to match the object.
  auto proxy = std::make_shared<Proxy>(static_cast<Interface*>(raw), tracer);
  // Without this the proxy would end on return and leave the result dangling. The shared_ptr<void>
  // still destroys it as a Proxy.
  owner = proxy;
  return static_cast<Interface*>(proxy.get());
}

}  // namespace

IBaseInterface* MakeSiblingProxy(TracedInterface kind, IBaseInterface* raw, const Tracer& tracer,
                                 std::shared_ptr<void>& owner) {
  switch (kind) {
    case TracedInterface::Backend:
      return Make<TracingBackend, INetConnectBase>(raw, tracer, owner);
    case TracedInterface::DeviceMgrNotify:
      return Make<TracingDeviceManager, IMultiDeviceMgrNotify>(raw, tracer, owner);
    case TracedInterface::Sim:
      return Make<TracingSim, ISIMService>(raw, tracer, owner);
    case TracedInterface::NetworkInfo:
      return Make<TracingNetworkInfo, INetworkInfo>(raw, tracer, owner);
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above. The
  // interface is then handed out untraced and `owner` stays as it was.
  return raw;
}

}  // namespace netconnect::platform::trace
