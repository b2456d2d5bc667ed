#pragma once
// The sibling identity of each modem role, as both modems' modules number their roles:
// 0 dial-up, 1 SIM, 2 network information.

#include <netconnect/contracts/siblings.h>

#include <cstddef>
#include <tuple>

namespace netconnect::backends {

struct ModemRoleIds {
  const char* classId;
  int interfaceId;
};

inline constexpr ModemRoleIds kModemRoleIds[] = {
    {sibling_ids::kDialUpClassId, sibling_ids::kDialUpInterfaceId},
    {sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId},
    {sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId},
};

// The interface modem role `Index` hands out.
template <std::size_t Index>
using ModemRoleInterface = std::tuple_element_t<Index, std::tuple<INetConnectBase, ISIMService, INetworkInfo>>;

}  // namespace netconnect::backends
