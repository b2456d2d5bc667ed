// The multi-device manager, the SIM plugin and the network-information plugin: the
// listener goes in and out by one pointer, and answers stay inside their buffers.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "host/check/check_context.h"

namespace netconnect::host::check {

namespace {

// Bytes around a buffer that nothing may write: a pattern no answer is made of.
constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

// A buffer of `Size` bytes between two guard zones.
template <std::size_t Size>
struct Guarded {
  // Zeroes everything first; the constructor then overwrites only the two guard zones, so the
  // middle stays zero.
  std::array<unsigned char, kGuard + Size + kGuard> bytes{};
  Guarded() {
    std::fill(bytes.begin(), bytes.begin() + kGuard, kGuardByte);
    std::fill(bytes.end() - kGuard, bytes.end(), kGuardByte);
  }
  unsigned char* Inside() { return bytes.data() + kGuard; }
  // The first guard byte written, as an offset from the buffer's start ("byte 24", "byte -1").
  std::string Trespass() const {
    // Looks behind the buffer first, going upwards, so the reported byte is the changed one
    // nearest the end. An empty result means both zones still hold the pattern; writes beyond the
    // 64 guard bytes are not seen.
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (bytes[kGuard + Size + i] != kGuardByte) return "byte " + std::to_string(Size + i);
    }
    // Runs backwards to find the changed byte nearest the start: i = 63 is reported as "byte -1".
    for (std::size_t i = kGuard; i-- > 0;) {
      if (bytes[i] != kGuardByte) return "byte -" + std::to_string(kGuard - i);
    }
    return {};
  }
};

// Counts only the calls that arrive after closed is set. Both members are atomic because the
// manager may call from another thread.
class Listener final : public IDeviceMgrEvent {
 public:
  bool OnDeviceMgrEvent(unsigned long /*event*/, void* /*data*/) override {
    if (closed.load()) lateCalls.fetch_add(1);
    return true;
  }
  std::atomic<bool> closed{false};
  std::atomic<int> lateCalls{0};
};

std::string CheckDeviceListener(CheckContext& ctx) {
  auto& manager = static_cast<IMultiDeviceMgrNotify&>(ctx.Interface(ctx.Role().interfaceIds.front()));
  static Listener listener;  // a late call must find it alive
  ctx.Step("calling RegisterDeviceMgrEvent");
  manager.RegisterDeviceMgrEvent(&listener);
  ctx.Step("calling UnRegisterDeviceMgrEvent with the same pointer");
  manager.UnRegisterDeviceMgrEvent(&listener);
  // Set only once UnRegisterDeviceMgrEvent has returned, so a call made while it was still running
  // is not held against the manager.
  listener.closed = true;
  // Gives a late call from another thread time to arrive; one that comes after these 20
  // milliseconds goes unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (listener.lateCalls.load() > 0)
    throw CheckFailed("the listener was called after UnRegisterDeviceMgrEvent returned");
  return "the listener was registered and unregistered by the same pointer";
}

// Checks the bounds first and the content second, and looks at the content only if GetIMSI
// answered true.
std::string CheckImsi(CheckContext& ctx) {
  auto& sim = static_cast<ISIMService&>(ctx.Interface(ctx.Role().interfaceIds.front()));
  Guarded<24> buffer;
  ctx.Step("calling GetIMSI on a zeroed 24-byte buffer");
  const bool ok = sim.GetIMSI(reinterpret_cast<char*>(buffer.Inside()));
  // Comes before the test of ok because a call that answers false must also stay inside its
  // buffer.
  if (const std::string where = buffer.Trespass(); !where.empty()) {
    throw CheckFailed("GetIMSI wrote outside its 24-byte buffer, at " + where);
  }
  if (!ok) return "GetIMSI answered false and wrote nothing outside its buffer";
  const unsigned char* text = buffer.Inside();
  // The search stops at 24 bytes, so at most 23 digits fit. As the buffer starts zeroed, a shorter
  // text ends in a zero even if GetIMSI wrote none.
  const auto* end = std::find(text, text + 24, 0);
  if (end == text + 24) throw CheckFailed("GetIMSI answered true with no NUL within the 24 bytes");
  if (!std::all_of(text, end, [](unsigned char c) { return std::isdigit(c) != 0; })) {
    throw CheckFailed("GetIMSI answered true with a text that is not all digits");
  }
  // An empty text passes the digit test above, so it is noted and not treated as a failure.
  if (end == text) ctx.Note("GetIMSI answered true with an empty IMSI");
  return "GetIMSI answered " + std::to_string(end - text) + " digits, NUL-terminated, inside the buffer";
}

std::string CheckNetworkRecord(CheckContext& ctx) {
  auto& info = static_cast<INetworkInfo&>(ctx.Interface(ctx.Role().interfaceIds.front()));
  // The guards sit around sizeof(NETWORK_INFO_RECORD), while the messages say 137 bytes; a change
  // to the record's size or packing must be carried into the texts.
  Guarded<sizeof(NETWORK_INFO_RECORD)> buffer;
  auto* record = reinterpret_cast<NETWORK_INFO_RECORD*>(buffer.Inside());
  record->byFlag = 1;
  int first = 0;
  int second = 0;
  ctx.Step("calling GetRegisteredNetwork on a prepared 137-byte record");
  const bool ok = info.GetRegisteredNetwork(&first, record, &second);
  if (const std::string where = buffer.Trespass(); !where.empty()) {
    throw CheckFailed("GetRegisteredNetwork wrote outside its 137-byte record, at " + where);
  }
  if (!ok) return "GetRegisteredNetwork answered false and wrote nothing outside its record";
  const char* code = record->szNetworkCode;
  // The search is bounded to the 8-byte field and has to precede the std::string built from code
  // below, which reads on until it meets a NUL.
  if (std::find(code, code + 8, '\0') == code + 8) {
    throw CheckFailed("GetRegisteredNetwork answered true with no NUL in the 8-byte code field");
  }
  return "GetRegisteredNetwork answered code \"" + std::string(code) + "\", NUL-terminated, inside the record";
}

}  // namespace

// The role beside each function matters: the function casts the role's first interface with
// static_cast, which checks nothing at run time, so a wrong pairing would call through the wrong
// type.
std::vector<CheckCase> CarrierChecks() {
  return {
      {"listener", RoleKind::DeviceMgr,
       "RegisterDeviceMgrEvent and UnRegisterDeviceMgrEvent take the same listener pointer; no call after",
       CheckDeviceListener},
      {"imsi-buffer", RoleKind::Sim,
       "GetIMSI writes nothing outside its zeroed 24-byte buffer (guard zones on both sides); on true, a "
       "NUL-terminated text of digits",
       CheckImsi},
      {"network-record", RoleKind::NetInfo,
       "GetRegisteredNetwork writes nothing outside its 137-byte record (guard zones on both sides); on true, the "
       "code is NUL-terminated within 8 bytes",
       CheckNetworkRecord},
  };
}

}  // namespace netconnect::host::check
