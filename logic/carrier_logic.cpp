// Carrier operations: the SIM's IMSI, the roaming decision and feature switches.
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "logic/host_container.h"
#include "logic/plugin_lookup.h"

std::set<std::string> CNetConnectLogic::m_setFuncEnable;

namespace {

constexpr std::size_t kImsiBufferSize = 24;
// Mobile country code (3 digits) and mobile network code (2 digits).
constexpr std::size_t kNetworkCodeLength = 5;
// Home networks of one operator that count as home for each other.
constexpr std::string_view kNationalPairA = "23203";
constexpr std::string_view kNationalPairB = "23207";

// The text up to the first NUL. A plugin may fill the whole buffer without one, so
// the read stops at the buffer's end instead of trusting the terminator.
std::string_view TextIn(const char* buffer, std::size_t size) {
  const void* nul = std::memchr(buffer, '\0', size);
  return {buffer, nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - buffer)};
}

ISIMService* LookUpSim(IPluginContainer* container) {
  return static_cast<ISIMService*>(
      netconnect::LookUpPlugin(container, sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId));
}

INetworkInfo* LookUpNetworkInfo(IPluginContainer* container) {
  return static_cast<INetworkInfo*>(
      netconnect::LookUpPlugin(container, sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId));
}

bool IsNationalPair(std::string_view home, std::string_view network) {
  return (home == kNationalPairA && network == kNationalPairB) || (home == kNationalPairB && network == kNationalPairA);
}

}  // namespace

std::string CNetConnectLogic::GetIMSINumber(unsigned int length) {
  ISIMService* sim = LookUpSim(netconnect::HostContainer());
  if (sim == nullptr) return {};
  char buffer[kImsiBufferSize] = {};
  if (!sim->GetIMSI(buffer)) return {};
  const std::string_view imsi = TextIn(buffer, sizeof buffer);
  if (length == 0) return std::string(imsi);
  // A shorter IMSI than asked for is no answer at all, not a partial one.
  if (length > imsi.size()) return {};
  return std::string(imsi.substr(0, length));
}

bool CNetConnectLogic::CheckRoamFromIMSI(IPluginContainer* container) {
  if (container == nullptr) return false;
  ISIMService* sim = LookUpSim(container);
  if (sim == nullptr) return false;
  char imsi[kImsiBufferSize] = {};
  if (!sim->GetIMSI(imsi)) return false;

  // Both plugins are asked before either text is looked at.
  INetworkInfo* info = LookUpNetworkInfo(container);
  if (info == nullptr) return false;
  NETWORK_INFO_RECORD record{};
  record.byFlag = 1;
  int first = 0;
  // Not read back; zeroed so that a plugin reading it sees a defined value.
  int second = 0;
  if (!info->GetRegisteredNetwork(&first, &record, &second)) return false;

  const std::string_view home = TextIn(imsi, sizeof imsi);
  if (home.size() < kNetworkCodeLength) return false;
  const std::string_view network = TextIn(record.szNetworkCode, sizeof record.szNetworkCode);
  if (network.size() < kNetworkCodeLength) return false;

  const std::string_view homeCode = home.substr(0, kNetworkCodeLength);
  const std::string_view networkCode = network.substr(0, kNetworkCodeLength);
  if (homeCode == networkCode) return false;
  if (IsNationalPair(homeCode, networkCode)) return false;
  return true;
}

bool CNetConnectLogic::IsFuncEnable(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  return m_setFuncEnable.find(name) != m_setFuncEnable.end();
}
