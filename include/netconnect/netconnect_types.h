#pragma once
// Enumerations, the callback type and its event codes shared by the host, the
// sibling plugins and this library. Values are part of the binary interface.

#include <cstdint>

namespace NETCONNECT_DATA {

// Held and passed as a signed 32-bit integer; values without a name route nowhere.
enum _EN_CONNECT_TYPE : std::int32_t {
  CONNECT_TYPE_DIALUP = 0,
  CONNECT_TYPE_WLAN = 1,
  CONNECT_TYPE_NDIS = 2,
  CONNECT_TYPE_DIALUP_ALT = 4,
};

// The kind of object a saved handle names.
enum _EN_NETCONNECT_HANDLE : std::int32_t {
  NETCONNECT_HANDLE_STATUS = 0,
  NETCONNECT_HANDLE_DEVICE = 1,
};

}  // namespace NETCONNECT_DATA

// Event codes handed to every registered callback.
enum : int {
  NETCONNECT_EVENT_STATE = 0,    // data: _ST_NETCONNECT_STATUS*, valid during the call
  NETCONNECT_EVENT_MESSAGE = 1,  // data: NUL-terminated UTF-16 text, valid during the call
};

// Results of INetConnectService::EnumNextHandle.
enum : int {
  ENUM_NEXT_INVALID_ARG = 0,  // handle or record pointer is null
  ENUM_NEXT_OK = 1,           // a record was written
  ENUM_NEXT_EMPTY = 2,        // the set has no first record; the buffer was zeroed
  ENUM_NEXT_NOT_ACTIVE = 3,   // no active enumeration for this handle and kind
  ENUM_NEXT_BAD_KIND = 4,     // saved and active with a kind other than 0 and 1
};

// A plain callback; its result is ignored.
using NetConnectCallBackFun = bool (*)(int code, void* data);

// The connection-state value that carries no state.
inline constexpr int NETCONNECT_STATE_NONE = -1;
