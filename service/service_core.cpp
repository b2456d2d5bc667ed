// Construction, routing of commands to the back-ends, and the registration lifecycle.
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <cstdio>

#include "logic/host_container.h"
#include "logic/plugin_lookup.h"
#include "service/CNetConnectServiceImpl.h"
#include "service/service_retirement.h"

using NETCONNECT_DATA::_EN_CONNECT_TYPE;

namespace {

// The back-ends the service registers with, in order: WLAN is visited twice.
constexpr _EN_CONNECT_TYPE kRegistrationOrder[] = {
    NETCONNECT_DATA::CONNECT_TYPE_DIALUP, NETCONNECT_DATA::CONNECT_TYPE_WLAN, NETCONNECT_DATA::CONNECT_TYPE_NDIS,
    NETCONNECT_DATA::CONNECT_TYPE_WLAN};

// The cast is unchecked, so the interface id asked for must be the one that belongs to
// IMultiDeviceMgrNotify. Null means there is no device manager, and both callers then skip it.
IMultiDeviceMgrNotify* LookUpDeviceManager() {
  return static_cast<IMultiDeviceMgrNotify*>(
      netconnect::LookUpPlugin(sibling_ids::kDeviceMgrClassId, sibling_ids::kDeviceMgrNotifyInterfaceId));
}

}  // namespace

// Dial-up is the starting type, so a CancelConnect before any Connect or Disconnect goes to the
// dial-up back-end. The mutex is initialised here because registering a callback or fanning out an
// event locks it.
CNetConnectServiceImpl::CNetConnectServiceImpl() : m_eConnectType(NETCONNECT_DATA::CONNECT_TYPE_DIALUP) {
  m_mutex.Init();
}

CNetConnectServiceImpl::~CNetConnectServiceImpl() = default;

// Does nothing, so a caller's Release never ends the service; EndService deletes or retires it.
void CNetConnectServiceImpl::Release() {}

int CNetConnectServiceImpl::GetLastError() { return 0; }

INetConnectBase* CNetConnectServiceImpl::GetINetConnectBaseInstance(_EN_CONNECT_TYPE type) {
  switch (type) {
    case NETCONNECT_DATA::CONNECT_TYPE_DIALUP:
    case NETCONNECT_DATA::CONNECT_TYPE_DIALUP_ALT:
      return CNetConnectLogic::GetIDialUpServiceInterface();
    case NETCONNECT_DATA::CONNECT_TYPE_WLAN:
      return CNetConnectLogic::GetIWLANServiceInterface();
    case NETCONNECT_DATA::CONNECT_TYPE_NDIS:
      return CNetConnectLogic::GetINDISServiceInterface();
  }
  // A type that no case names has no back-end; callers test for null and skip it or report
  // failure.
  return nullptr;
}

bool CNetConnectServiceImpl::Connect(void* param, _EN_CONNECT_TYPE type) {
  try {
    if (param == nullptr) return false;
    // Stored before the back-end is asked and kept even if it refuses, because DoConnect and a
    // later CancelConnect choose their back-end from it.
    m_eConnectType.store(type, std::memory_order_relaxed);
    return DoConnect(param);
  } catch (...) {
    return false;
  }
}

bool CNetConnectServiceImpl::DoConnect(void* param) {
  // Loaded once, so the back-end chosen and the type passed to it agree even if another thread
  // stores a new type in between.
  const auto type = m_eConnectType.load(std::memory_order_relaxed);
  INetConnectBase* backend = GetINetConnectBaseInstance(type);
  if (backend == nullptr) return false;
  return backend->Connect(param, type);
}

bool CNetConnectServiceImpl::Disconnect(const unsigned short* name, _EN_CONNECT_TYPE type) {
  try {
    // A null name becomes an empty string, so the back-end is never handed null. The copy comes
    // before the store: if it throws, the remembered type is unchanged.
    const netconnect::Utf16String copy = name != nullptr ? netconnect::Utf16String(name) : netconnect::Utf16String();
    m_eConnectType.store(type, std::memory_order_relaxed);
    return DoDisconnect(copy);
  } catch (...) {
    return false;
  }
}

bool CNetConnectServiceImpl::DoDisconnect(const netconnect::Utf16String& name) {
  INetConnectBase* backend = GetINetConnectBaseInstance(m_eConnectType.load(std::memory_order_relaxed));
  if (backend == nullptr) return false;
  return backend->Disconnect(name.c_str());
}

void CNetConnectServiceImpl::CancelConnect() {
  try {
    DoCancelConnectThread();
  } catch (...) {
    // Cancelling reports nothing, also when the back-end fails.
  }
}

void CNetConnectServiceImpl::DoCancelConnectThread() {
  // Goes to the type stored last, by Connect or by Disconnect: after Connect for WLAN and then
  // Disconnect for NDIS, NDIS is the one cancelled.
  INetConnectBase* backend = GetINetConnectBaseInstance(m_eConnectType.load(std::memory_order_relaxed));
  if (backend != nullptr) backend->CancelConnect();
}

bool CNetConnectServiceImpl::IsReady(_EN_CONNECT_TYPE type) {
  try {
    // Only this one value is looked up; CONNECT_TYPE_DIALUP_ALT reports ready at once, although it
    // routes to the dial-up back-end too.
    if (type != NETCONNECT_DATA::CONNECT_TYPE_DIALUP) return true;
    auto* dialUp = static_cast<INetConnectBase*>(
        netconnect::LookUpPlugin(sibling_ids::kDialUpClassId, sibling_ids::kDialUpInterfaceId));
    if (dialUp == nullptr) return false;
    return dialUp->IsReady();
  } catch (...) {
    return false;
  }
}

bool CNetConnectServiceImpl::OnDeviceMgrEvent(unsigned long /*event*/, void* /*data*/) { return true; }

void CNetConnectServiceImpl::Init() {
  try {
    if (netconnect::HostContainer() == nullptr) return;
    for (const auto type : kRegistrationOrder) {
      if (INetConnectBase* backend = GetINetConnectBaseInstance(type)) {
        backend->RegisterNetConnectEvent(static_cast<INetConnectEvent*>(this));
      }
    }
    // The back-ends' own code has run since the first check, so the container is asked for again
    // before the lookup.
    if (netconnect::HostContainer() == nullptr) return;
    if (IMultiDeviceMgrNotify* manager = LookUpDeviceManager()) {
      manager->RegisterDeviceMgrEvent(static_cast<IDeviceMgrEvent*>(this));
    }
  } catch (...) {
    // Registrations made so far stay in place.
  }
}

// Drops the result, which EndService needs to choose between deleting and retiring.
void CNetConnectServiceImpl::OnDestroy() { netconnect::LeaveEverySibling(*this); }

// Leaves the device manager first, then the back-ends. A sibling that is not found is skipped and
// does not count as a failure. If dial-up throws, for example, WLAN and NDIS are still left, but
// the result is NotEvery and EndService retires the service.
netconnect::SiblingsLetGo netconnect::LeaveEverySibling(CNetConnectServiceImpl& service) {
  if (netconnect::HostContainer() == nullptr) {
    std::fputs("CNetConnectServiceImpl::OnDestroy(), get m_pPluginContainer failed\n", stdout);
    std::fflush(stdout);
    return SiblingsLetGo::NotEvery;  // every back-end still holds the sink
  }
  // A sibling that fails to let go must not keep the others holding a pointer to the
  // service, so each unregistration stands on its own.
  auto letGo = SiblingsLetGo::Every;
  try {
    if (IMultiDeviceMgrNotify* manager = LookUpDeviceManager()) {
      manager->UnRegisterDeviceMgrEvent(static_cast<IDeviceMgrEvent*>(&service));
    }
  } catch (...) {
    letGo = SiblingsLetGo::NotEvery;
  }
  // Walks the same table as Init, so the two WLAN registrations are matched by two removals.
  for (const auto type : kRegistrationOrder) {
    try {
      if (INetConnectBase* backend = service.GetINetConnectBaseInstance(type)) {
        backend->UnRegisterNetConnectEvent(static_cast<INetConnectEvent*>(&service));
      }
    } catch (...) {
      letGo = SiblingsLetGo::NotEvery;
    }
  }
  return letGo;
}
