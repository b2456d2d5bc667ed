#pragma once
// The sibling plugins this library finds through the host container: the three
// connection back-ends, the multi-device manager, the SIM plugin and the
// network-information plugin. Slots this library never calls are declared as
// reserved placeholders only to keep the called operations at their positions.

#include <netconnect/netconnect_interfaces.h>

#include <cstddef>
#include <type_traits>

// Class ids and interface ids, as the host registers the siblings.
namespace sibling_ids {
inline constexpr const char* kDialUpClassId = "0F376115-0CEA-44b9-A608-DBE8919A7301";
inline constexpr int kDialUpInterfaceId = 16387;  // 0x4003
inline constexpr const char* kWiFiManClassId = "7545FB07-0E7A-4F27-A449-872DB09C106D";
inline constexpr int kWiFiManInterfaceId = 1;
inline constexpr const char* kNdisClassId = "2D0178FD-5466-49c5-94F1-5B01F9D63DDD";
inline constexpr int kNdisInterfaceId = 16391;  // 0x4007
inline constexpr const char* kDeviceMgrClassId = "5D31EE0B-DA93-4641-BD21-7DCE3DB15D15";
inline constexpr int kDeviceMgrNotifyInterfaceId = 1;
inline constexpr int kDeviceMgrInterfaceId = 2;
inline constexpr const char* kSimClassId = "7ABB8FE8-F864-4c1b-9E21-D636795BD72B";
inline constexpr int kSimInterfaceId = 20481;  // 0x5001
inline constexpr const char* kNetworkInfoClassId = "385BDF98-9AA3-4121-9FBB-CACB1CD9608C";
inline constexpr int kNetworkInfoInterfaceId = 5;
}  // namespace sibling_ids

#define NC_RESERVED_SLOT(n) \
  virtual void ReservedSlot##n() {}

// The interface of all three connection back-ends.
class INetConnectBase : public IBaseInterface {
 public:
  virtual bool Connect(void* param, NETCONNECT_DATA::_EN_CONNECT_TYPE type) = 0;
  virtual bool Disconnect(const unsigned short* name) = 0;  // name is never null
  virtual void CancelConnect() = 0;
  // May be null; a non-null set is owned by whoever receives it and ended with Release.
  virtual INetConnectStatus* GetConnectStatus() = 0;
  virtual INetConnectDeviceList* GetDeviceList() = 0;
  virtual void RegisterNetConnectEvent(INetConnectEvent* sink) = 0;
  virtual void UnRegisterNetConnectEvent(INetConnectEvent* sink) = 0;
  virtual bool IsReady() = 0;  // asked of the dial-up back-end only
};

// The multi-device manager's notification interface (interface id 1).
class IMultiDeviceMgrNotify : public IBaseInterface {
 public:
  // clang-format off
  NC_RESERVED_SLOT(3) NC_RESERVED_SLOT(4) NC_RESERVED_SLOT(5) NC_RESERVED_SLOT(6)
  NC_RESERVED_SLOT(7) NC_RESERVED_SLOT(8) NC_RESERVED_SLOT(9) NC_RESERVED_SLOT(10)
  NC_RESERVED_SLOT(11) NC_RESERVED_SLOT(12) NC_RESERVED_SLOT(13) NC_RESERVED_SLOT(14)
  // clang-format on
  virtual void RegisterDeviceMgrEvent(IDeviceMgrEvent* listener) = 0;    // 15th
  virtual void UnRegisterDeviceMgrEvent(IDeviceMgrEvent* listener) = 0;  // 16th
};

// The SIM plugin; only GetIMSI, the 52nd operation, is called.
class ISIMService : public IBaseInterface {
 public:
  // clang-format off
  NC_RESERVED_SLOT(3) NC_RESERVED_SLOT(4) NC_RESERVED_SLOT(5) NC_RESERVED_SLOT(6)
  NC_RESERVED_SLOT(7) NC_RESERVED_SLOT(8) NC_RESERVED_SLOT(9) NC_RESERVED_SLOT(10)
  NC_RESERVED_SLOT(11) NC_RESERVED_SLOT(12) NC_RESERVED_SLOT(13) NC_RESERVED_SLOT(14)
  NC_RESERVED_SLOT(15) NC_RESERVED_SLOT(16) NC_RESERVED_SLOT(17) NC_RESERVED_SLOT(18)
  NC_RESERVED_SLOT(19) NC_RESERVED_SLOT(20) NC_RESERVED_SLOT(21) NC_RESERVED_SLOT(22)
  NC_RESERVED_SLOT(23) NC_RESERVED_SLOT(24) NC_RESERVED_SLOT(25) NC_RESERVED_SLOT(26)
  NC_RESERVED_SLOT(27) NC_RESERVED_SLOT(28) NC_RESERVED_SLOT(29) NC_RESERVED_SLOT(30)
  NC_RESERVED_SLOT(31) NC_RESERVED_SLOT(32) NC_RESERVED_SLOT(33) NC_RESERVED_SLOT(34)
  NC_RESERVED_SLOT(35) NC_RESERVED_SLOT(36) NC_RESERVED_SLOT(37) NC_RESERVED_SLOT(38)
  NC_RESERVED_SLOT(39) NC_RESERVED_SLOT(40) NC_RESERVED_SLOT(41) NC_RESERVED_SLOT(42)
  NC_RESERVED_SLOT(43) NC_RESERVED_SLOT(44) NC_RESERVED_SLOT(45) NC_RESERVED_SLOT(46)
  NC_RESERVED_SLOT(47) NC_RESERVED_SLOT(48) NC_RESERVED_SLOT(49) NC_RESERVED_SLOT(50)
  NC_RESERVED_SLOT(51)
  // clang-format on
  // buffer: 24 zeroed bytes; on true, NUL-terminated IMSI of at most 23 characters.
  virtual bool GetIMSI(char* buffer) = 0;  // 52nd
};

#pragma pack(push, 1)
// What the network-information plugin reports; single-byte aligned, 137 bytes.
struct NETWORK_INFO_RECORD {
  char szNetworkCode[8];  // NUL-terminated code of the registered network; the only field read
  char szReserved1[64];
  char szReserved2[64];
  unsigned char byFlag;  // set to 1 by the caller
};
#pragma pack(pop)
static_assert(sizeof(NETWORK_INFO_RECORD) == 137, "network record layout is fixed");
static_assert(offsetof(NETWORK_INFO_RECORD, byFlag) == 136);

// The network-information plugin; only GetRegisteredNetwork, the 15th operation, is called.
class INetworkInfo : public IBaseInterface {
 public:
  // clang-format off
  NC_RESERVED_SLOT(3) NC_RESERVED_SLOT(4) NC_RESERVED_SLOT(5) NC_RESERVED_SLOT(6)
  NC_RESERVED_SLOT(7) NC_RESERVED_SLOT(8) NC_RESERVED_SLOT(9) NC_RESERVED_SLOT(10)
  NC_RESERVED_SLOT(11) NC_RESERVED_SLOT(12) NC_RESERVED_SLOT(13) NC_RESERVED_SLOT(14)
  // clang-format on
  virtual bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* second) = 0;  // 15th
};

static_assert(std::is_standard_layout_v<NETWORK_INFO_RECORD> && std::is_trivially_copyable_v<NETWORK_INFO_RECORD>);
NC_INTERFACE_RULES(INetConnectBase, false)
NC_INTERFACE_RULES(IMultiDeviceMgrNotify, false)
NC_INTERFACE_RULES(ISIMService, false)
NC_INTERFACE_RULES(INetworkInfo, false)

#undef NC_RESERVED_SLOT
