// Listener forwarding to the back-ends and the fan-out of states and messages to the
// registered callbacks.
#include <netconnect/contracts/siblings.h>

#include "service/CNetConnectServiceImpl.h"
#include "service/callback_fanout.h"
#include "service/record_fill.h"
#include "service/service_retirement.h"

using NETCONNECT_DATA::_EN_CONNECT_TYPE;

using netconnect::CallEach;
using netconnect::MutexHold;

namespace {

// Listeners go to each back-end once: WLAN is not visited twice here, unlike Init.
constexpr _EN_CONNECT_TYPE kListenerBackends[] = {
    NETCONNECT_DATA::CONNECT_TYPE_DIALUP, NETCONNECT_DATA::CONNECT_TYPE_WLAN, NETCONNECT_DATA::CONNECT_TYPE_NDIS};

}  // namespace

bool CNetConnectServiceImpl::RegisterNetConnectEvent(INetConnectEvent* listener) {
  try {
    if (listener == nullptr) return false;
    for (const auto type : kListenerBackends) {
      if (INetConnectBase* backend = GetINetConnectBaseInstance(type)) backend->RegisterNetConnectEvent(listener);
    }
    return true;
  } catch (...) {
    return false;  // registrations made with earlier back-ends stay
  }
}

bool CNetConnectServiceImpl::UnRegisterNetConnectEvent(INetConnectEvent* listener) {
  try {
    if (listener == nullptr) return false;
    for (const auto type : kListenerBackends) {
      if (INetConnectBase* backend = GetINetConnectBaseInstance(type)) backend->UnRegisterNetConnectEvent(listener);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool CNetConnectServiceImpl::RegisterNetConnectEvent(NetConnectCallBackFun callback) {
  try {
    if (callback == nullptr) return false;
    // Asked under the lock retiring drops the callbacks under, so none slips in after.
    MutexHold hold(m_mutex);
    if (netconnect::IsRetired(*this)) return false;
    m_vecCallBackFuns.Add(callback);
    return true;
  } catch (...) {
    return false;  // the list could not grow and is unchanged
  }
}

bool CNetConnectServiceImpl::UnRegisterNetConnectEvent(NetConnectCallBackFun callback) {
  try {
    if (callback == nullptr) return false;
    MutexHold hold(m_mutex);
    m_vecCallBackFuns.RemoveFirst(callback);
    return true;  // also when it was not registered
  } catch (...) {
    return false;
  }
}

bool CNetConnectServiceImpl::SendCallBackFuns(int code, void* data) {
  try {
    if (data == nullptr) return false;
    return CallEach(m_mutex, m_vecCallBackFuns, code, data);
  } catch (...) {
    return false;
  }
}

void CNetConnectServiceImpl::OnConnectState(INetConnectStatus* status) {
  const netconnect::SinkCallScope inFlight;  // the plugin does not delete a service in use
  try {
    if (status == nullptr || !status->MoveFirst()) return;
    // On the stack: the record lives for this walk only, and an event allocates nothing.
    // On a cache line of its own: zeroing a kilobyte whose stores split lines costs a
    // third more, and where the stack puts the record changes from process to process.
    alignas(64) _ST_NETCONNECT_STATUS record;
    if (!netconnect::FillStatusRecord(*status, record, netconnect::StopAtNoState::Yes)) return;
    CallEach(m_mutex, m_vecCallBackFuns, NETCONNECT_EVENT_STATE, &record);  // SendCallBackFuns with its data known
  } catch (...) {
    // A back-end's failing record set ends the event silently.
  }
}

void CNetConnectServiceImpl::OnConnectMessage(const unsigned short* text) {
  const netconnect::SinkCallScope inFlight;
  try {
    if (text == nullptr) return;
    // The back-end's own pointer, unchanged: callbacks see exactly what it reported.
    SendCallBackFuns(NETCONNECT_EVENT_MESSAGE, const_cast<unsigned short*>(text));
  } catch (...) {
    // Nothing may unwind into the back-end's thread, and the service has no error to keep.
  }
}
