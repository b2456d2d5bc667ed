// The IMSI and roaming logic on arbitrary SIM and network bytes. The input decides
// which plugins exist and answer true, the length asked of GetIMSINumber, the 24 bytes
// the SIM writes and the 8 bytes of the network code; the answers must match the rules
// computed here independently, and the caller must prepare buffer and record as agreed.
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/contracts/host_container.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/parameter_fuzz.h"

namespace {

constexpr std::size_t kImsiBytes = 24;
constexpr std::size_t kCodeBytes = 8;

// The zeroed arrays matter: an input too short to fill them leaves trailing NULs, which end the
// text early.
struct Input {
  bool simPresent, simAnswers, netPresent, netAnswers;
  unsigned int length;
  unsigned char imsi[kImsiBytes] = {};
  unsigned char code[kCodeBytes] = {};
};

// Byte 0 holds the flags, byte 1 the length, bytes 2 to 25 the IMSI and bytes 26 to 33 the network
// code; anything later is ignored. An input of 30 bytes thus fills the IMSI and four bytes of the
// code.
Input Read(const std::uint8_t* data, std::size_t size) {
  Input in{};
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  in.simPresent = (flags & 1) == 0;  // the common case is the all-zero flag byte
  in.simAnswers = (flags & 2) == 0;
  in.netPresent = (flags & 4) == 0;
  in.netAnswers = (flags & 8) == 0;
  in.length = size > 1 ? data[1] : 0;
  // The size is compared before the subtraction because an unsigned difference would wrap to a
  // huge count on a short input.
  const std::size_t imsi = size > 2 ? std::min(size - 2, kImsiBytes) : 0;
  if (imsi > 0) std::memcpy(in.imsi, data + 2, imsi);
  const std::size_t code = size > 2 + kImsiBytes ? std::min(size - 2 - kImsiBytes, kCodeBytes) : 0;
  if (code > 0) std::memcpy(in.code, data + 2 + kImsiBytes, code);
  return in;
}

// Without a NUL in range, the whole range is the text, so neither array needs a terminator.
std::string UpToNul(const unsigned char* bytes, std::size_t size) {
  const auto* end = std::find(bytes, bytes + size, 0);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

class Sim final : public ISIMService {
 public:
  explicit Sim(const Input& in) : m_in(in) {}
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetIMSI(char* buffer) override {
    for (std::size_t i = 0; i < kImsiBytes; ++i) NC_FUZZ_CHECK(buffer[i] == 0);
    // The bytes are written even when the answer is false, so a caller that ignores the result and
    // uses the buffer fails the comparison with the expected value.
    std::memcpy(buffer, m_in.imsi, kImsiBytes);
    return m_in.simAnswers;
  }

 private:
  const Input& m_in;
};

class NetworkInfo final : public INetworkInfo {
 public:
  explicit NetworkInfo(const Input& in) : m_in(in) {}
  void Release() override {}
  int GetLastError() override { return 0; }
  bool GetRegisteredNetwork(int* first, NETWORK_INFO_RECORD* record, int* /*second*/) override {
    NC_FUZZ_CHECK(first != nullptr && *first == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    // The loop leaves out the last byte; together with the next check this means the 1 in byFlag
    // has to occupy that byte.
    for (std::size_t i = 0; i + 1 < sizeof(NETWORK_INFO_RECORD); ++i) NC_FUZZ_CHECK(bytes[i] == 0);
    NC_FUZZ_CHECK(record->byFlag == 1);
    std::memcpy(record->szNetworkCode, m_in.code, kCodeBytes);
    return m_in.netAnswers;
  }

 private:
  const Input& m_in;
};

// Hands out pointers to its own members, and Release does nothing, so both stay valid for repeated
// queries as long as the container and the Input it refers to live.
class Container final : public IPluginContainer {
 public:
  explicit Container(const Input& in) : m_in(in), m_sim(in), m_net(in) {}
  void Release() override {}
  int GetLastError() override { return 0; }
  bool QueryPluginInterface(const char* classId, int interfaceId, IBaseInterface** out) override {
    *out = nullptr;
    if (m_in.simPresent && std::strcmp(classId, sibling_ids::kSimClassId) == 0 &&
        interfaceId == sibling_ids::kSimInterfaceId) {
      *out = &m_sim;
    } else if (m_in.netPresent && std::strcmp(classId, sibling_ids::kNetworkInfoClassId) == 0 &&
               interfaceId == sibling_ids::kNetworkInfoInterfaceId) {
      *out = &m_net;
    }
    return *out != nullptr;
  }

 private:
  const Input& m_in;
  Sim m_sim;
  NetworkInfo m_net;
};

// Length 0 asks for the whole text, and a length beyond the text gives an empty string, not a
// shorter one. For "2320312", length 5 gives "23203" and length 8 gives nothing.
std::string ExpectedImsi(const Input& in) {
  if (!in.simPresent || !in.simAnswers) return {};
  std::string imsi = UpToNul(in.imsi, kImsiBytes);
  if (in.length == 0) return imsi;
  return in.length <= imsi.size() ? imsi.substr(0, in.length) : std::string();
}

// Compares only the first five characters, and any missing answer or shorter text counts as not
// roaming. "23203" against "26201" is roaming.
bool ExpectedRoaming(const Input& in) {
  if (!in.simPresent || !in.simAnswers || !in.netPresent || !in.netAnswers) return false;
  const std::string imsi = UpToNul(in.imsi, kImsiBytes);
  const std::string code = UpToNul(in.code, kCodeBytes);
  if (imsi.size() < 5 || code.size() < 5) return false;
  const std::string home = imsi.substr(0, 5), network = code.substr(0, 5);
  if (home == network) return false;
  // These two codes count as one network, whichever side each is on.
  if ((home == "23203" && network == "23207") || (home == "23207" && network == "23203")) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = Read(data, size);
  Container container(in);
  // GetIMSINumber takes no container argument, so this shared static pointer has to be set before
  // the call.
  CNetConnectPlugin::m_pIPluginContainer = &container;
  NC_FUZZ_CHECK(CNetConnectLogic::GetIMSINumber(in.length) == ExpectedImsi(in));
  NC_FUZZ_CHECK(CNetConnectLogic::CheckRoamFromIMSI(&container) == ExpectedRoaming(in));
  // The container is local to this run, so the static pointer must not outlive it; clearing it
  // also sets up the check without a container below.
  CNetConnectPlugin::m_pIPluginContainer = nullptr;
  NC_FUZZ_CHECK(CNetConnectLogic::GetIMSINumber(in.length).empty());
  NC_FUZZ_CHECK(!CNetConnectLogic::CheckRoamFromIMSI(nullptr));
  return 0;
}
