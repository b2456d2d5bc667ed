// The merged status and device queries: one record set over the back-ends' own sets.
#include <netconnect/contracts/siblings.h>

#include <memory>

#include "recordset/CNetConnectDeviceListImpl.h"
#include "recordset/CNetConnectStatusImpl.h"
#include "service/CNetConnectServiceImpl.h"

namespace {

// Dial-up, WLAN, NDIS; CONNECT_TYPE_DIALUP_ALT would ask dial-up a second time.
constexpr NETCONNECT_DATA::_EN_CONNECT_TYPE kQueryOrder[] = {
    NETCONNECT_DATA::CONNECT_TYPE_DIALUP, NETCONNECT_DATA::CONNECT_TYPE_WLAN, NETCONNECT_DATA::CONNECT_TYPE_NDIS};

// A merged set under construction ends through its own Release, so the back-end sets
// already added are released with it when building fails part way.
struct ReleaseMerged {
  void operator()(IBaseInterface* merged) const noexcept { merged->Release(); }
};

template <typename Merged, typename Set>
Merged* Collect(CNetConnectServiceImpl& service, Set* (INetConnectBase::*query)(), void (Merged::*add)(Set*)) {
  std::unique_ptr<Merged, ReleaseMerged> merged(std::make_unique<Merged>().release());
  for (const auto type : kQueryOrder) {
    if (INetConnectBase* backend = service.GetINetConnectBaseInstance(type)) {
      ((*merged).*add)((backend->*query)());
    }
  }
  return merged.release();
}

}  // namespace

INetConnectStatus* CNetConnectServiceImpl::GetConnectStatus() {
  try {
    return Collect(*this, &INetConnectBase::GetConnectStatus, &CNetConnectStatusImpl::AddNetConnectStatus);
  } catch (...) {
    return nullptr;
  }
}

INetConnectDeviceList* CNetConnectServiceImpl::GetDeviceList() {
  try {
    return Collect(*this, &INetConnectBase::GetDeviceList, &CNetConnectDeviceListImpl::AddNetConnectDeviceList);
  } catch (...) {
    return nullptr;
  }
}
