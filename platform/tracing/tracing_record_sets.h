#pragma once
// Tracing proxies of the record sets a sibling hands out or passes with an event. One
// template holds what both kinds of set share (the cursor, Release, the names); each
// kind adds only its getters.

#include <netconnect/netconnect_interfaces.h>

#include <string>
#include <type_traits>

#include "platform/tracing/object_names.h"
#include "platform/tracing/tracer.h"

namespace netconnect::platform::trace {

// Who ends a proxy: the plugin it was handed to, by Release (the proxy goes with it), or
// the event call it lives in (the set lives only during that call).
enum class ProxyLife { EndedByRelease, ScopedToCall };

template <typename Set, typename Self>
class TracingSet : public TracingBase<Set> {
 public:
  TracingSet(Set* inner, const Tracer& tracer, const char* kind, ProxyLife life)
      : TracingBase<Set>(inner, tracer, ObjectNames::Instance().Of(inner, kind) + "."), m_life(life) {}
  ~TracingSet() { ObjectNames::Instance().Forget(this->m_inner); }
  TracingSet(const TracingSet&) = delete;
  TracingSet& operator=(const TracingSet&) = delete;
  // "status#3": what trace lines call the set.
  std::string Name() const { return this->m_prefix.substr(0, this->m_prefix.size() - 1); }

  void Release() override {
    TracingBase<Set>::Release();
    if (m_life == ProxyLife::EndedByRelease) delete static_cast<Self*>(this);
  }
  bool MoveFirst() override {
    return this->Traced(
        "MoveFirst()", [&] { return this->m_inner->MoveFirst(); }, Bool);
  }
  bool MoveNext() override {
    return this->Traced(
        "MoveNext()", [&] { return this->m_inner->MoveNext(); }, Bool);
  }

 protected:
  template <typename R>
  R Get(const char* call, R (Set::*getter)()) {
    if constexpr (std::is_same_v<R, const unsigned short*>) {
      return this->Traced(
          call, [&] { return (this->m_inner->*getter)(); }, Text);
    } else {
      return this->Traced(
          call, [&] { return (this->m_inner->*getter)(); }, Int);
    }
  }

 private:
  ProxyLife m_life;
};

class TracingStatusSet final : public TracingSet<INetConnectStatus, TracingStatusSet> {
 public:
  TracingStatusSet(INetConnectStatus* inner, const Tracer& tracer, ProxyLife life)
      : TracingSet(inner, tracer, "status", life) {}
  const unsigned short* GetProfileName() override {
    return Get("GetProfileName()", &INetConnectStatus::GetProfileName);
  }
  const unsigned short* GetDeviceName() override { return Get("GetDeviceName()", &INetConnectStatus::GetDeviceName); }
  int GetConnectState() override { return Get("GetConnectState()", &INetConnectStatus::GetConnectState); }
  int GetConnectType() override { return Get("GetConnectType()", &INetConnectStatus::GetConnectType); }
  int GetSignalStrength() override { return Get("GetSignalStrength()", &INetConnectStatus::GetSignalStrength); }
};

class TracingDeviceSet final : public TracingSet<INetConnectDeviceList, TracingDeviceSet> {
 public:
  TracingDeviceSet(INetConnectDeviceList* inner, const Tracer& tracer, ProxyLife life)
      : TracingSet(inner, tracer, "devices", life) {}
  const unsigned short* GetDeviceName() override {
    return Get("GetDeviceName()", &INetConnectDeviceList::GetDeviceName);
  }
  const unsigned short* GetDeviceType() override {
    return Get("GetDeviceType()", &INetConnectDeviceList::GetDeviceType);
  }
  int GetConnectState() override { return Get("GetConnectState()", &INetConnectDeviceList::GetConnectState); }
  int GetConnectType() override { return Get("GetConnectType()", &INetConnectDeviceList::GetConnectType); }
  const unsigned short* GetMac() override { return Get("GetMac()", &INetConnectDeviceList::GetMac); }
};

// What trace lines call a set a proxy stands for, as handed out: "status#3", or "null".
template <typename Proxy, typename Set>
std::string NameOf(Set* set) {
  return set ? static_cast<Proxy*>(set)->Name() : std::string("null");
}

// A set the sibling hands out, wrapped so its use is traced; null stays null.
template <typename Proxy, typename Set>
Set* WrapOwned(Set* set, const Tracer& tracer) {
  return set == nullptr ? nullptr : new Proxy(set, tracer, ProxyLife::EndedByRelease);
}

}  // namespace netconnect::platform::trace
