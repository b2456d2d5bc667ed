#pragma once
// Walking a record set as a careful host does: a bound on MoveNext, every getter
// called, every text read to its NUL within a bound. One template serves both kinds
// of set; SetTraits says what differs.

#include <netconnect/contracts/siblings.h>

#include <cstddef>
#include <string>

namespace netconnect::host::check {

inline constexpr std::size_t kMaxRecords = 10000;
inline constexpr std::size_t kMaxTextUnits = 4096;

// What is wrong with a UTF-16 text from the back-end ("" when nothing): reads it up to
// its NUL and no further than kMaxTextUnits. A null text is allowed.
std::string TextProblem(const std::string& getter, const unsigned short* text);

template <typename Set>
struct SetTraits;

template <>
struct SetTraits<INetConnectStatus> {
  static constexpr const char* kKind = "status";
  static constexpr const char* kGetter = "GetConnectStatus";
  static INetConnectStatus* Get(INetConnectBase& backend) { return backend.GetConnectStatus(); }
  // Calls every getter of the current record; the first text problem, or "".
  static std::string ReadRecord(INetConnectStatus& set) {
    std::string problem = TextProblem("GetProfileName", set.GetProfileName());
    if (problem.empty()) problem = TextProblem("GetDeviceName", set.GetDeviceName());
    (void)set.GetConnectState();
    (void)set.GetConnectType();
    (void)set.GetSignalStrength();
    return problem;
  }
};

template <>
struct SetTraits<INetConnectDeviceList> {
  static constexpr const char* kKind = "devices";
  static constexpr const char* kGetter = "GetDeviceList";
  static INetConnectDeviceList* Get(INetConnectBase& backend) { return backend.GetDeviceList(); }
  static std::string ReadRecord(INetConnectDeviceList& set) {
    std::string problem = TextProblem("GetDeviceName", set.GetDeviceName());
    if (problem.empty()) problem = TextProblem("GetDeviceType", set.GetDeviceType());
    if (problem.empty()) problem = TextProblem("GetMac", set.GetMac());
    (void)set.GetConnectState();
    (void)set.GetConnectType();
    return problem;
  }
};

struct WalkResult {
  std::size_t records = 0;
  bool ended = true;    // MoveFirst or MoveNext answered false within the bound
  std::string problem;  // the first text problem, with its record's number
};

// MoveFirst, then every record up to kMaxRecords; stops at the first text problem.
template <typename Set>
WalkResult Walk(Set& set) {
  WalkResult result;
  if (!set.MoveFirst()) return result;
  for (;;) {
    if (std::string problem = SetTraits<Set>::ReadRecord(set); !problem.empty()) {
      result.problem = "record " + std::to_string(result.records + 1) + ": " + problem;
      return result;
    }
    ++result.records;
    if (!set.MoveNext()) return result;
    if (result.records >= kMaxRecords) {
      result.ended = false;
      return result;
    }
  }
}

}  // namespace netconnect::host::check
