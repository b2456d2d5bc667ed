#pragma once
// The two merged sets seen through what they share, so one table of cases runs over
// both: how a back-end's records are put into the scenario, how the service builds
// the merged set, how one record is read through the set's getters or through the
// handle table, and what the getters answer past the last record.
#include <gtest/gtest.h>
#include <netconnect/netconnect.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/siblings/sim_backend.h"
#include "recordset/CNetConnectDeviceListImpl.h"
#include "recordset/CNetConnectStatusImpl.h"
#include "service/CNetConnectServiceImpl.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sim_platform.h"

namespace netconnect::test {

using Names = std::vector<std::string>;

// Ends a record set the way its owner must: through Release.
struct ReleaseSet {
  void operator()(IRecordSet* set) const { set->Release(); }
};
using SetPtr = std::unique_ptr<IRecordSet, ReleaseSet>;

// "null" for a null text, otherwise the text itself.
inline std::string Text(const unsigned short* text) { return text == nullptr ? "null" : netconnect::ToUtf8(text); }

// A back-end of a shape: absent, answering a null set, or a set of named records.
struct Backend {
  bool present = true;
  std::optional<Names> records = Names{};
};
inline Backend Absent() { return {false, Names{}}; }
inline Backend NullSet() { return {true, std::nullopt}; }
inline Backend Records(Names names) { return {true, std::move(names)}; }

enum class Twin { Status, Devices };

inline const char* TwinName(Twin twin) { return twin == Twin::Status ? "Status" : "Devices"; }
inline void PrintTo(Twin twin, std::ostream* out) { *out << TwinName(twin); }

inline NETCONNECT_DATA::_EN_NETCONNECT_HANDLE HandleKind(Twin twin) {
  return twin == Twin::Status ? NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS : NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;
}

// Records named after the walk position, so a walk's order is visible: the name goes
// into the profile (status) or device name (devices); type tells the back-end.
inline void Put(Twin twin, netconnect::sim::BackendScenario& part, const Backend& shape, int type) {
  part.present = shape.present;
  if (twin == Twin::Status) {
    if (!shape.records) {
      part.status = std::nullopt;
      return;
    }
    std::vector<netconnect::sim::StatusRecord> rows;
    for (const auto& n : *shape.records) rows.push_back({n, n + " adapter", 2, type, 50});
    part.status = rows;
  } else {
    if (!shape.records) {
      part.devices = std::nullopt;
      return;
    }
    std::vector<netconnect::sim::DeviceRecord> rows;
    for (const auto& n : *shape.records) {
      rows.push_back({n, "TYPE", "00:00:00:00:00:0" + std::to_string(type), 2, type});
    }
    part.devices = rows;
  }
}

inline netconnect::sim::Scenario ScenarioOf(Twin twin, const Backend& dialup, const Backend& wlan,
                                            const Backend& ndis) {
  netconnect::sim::Scenario s;
  Put(twin, s.dialup, dialup, 0);
  Put(twin, s.wlan, wlan, 1);
  Put(twin, s.ndis, ndis, 2);
  return s;
}

inline SetPtr Query(Twin twin, CNetConnectServiceImpl& service) {
  if (twin == Twin::Status) return SetPtr(service.GetConnectStatus());
  return SetPtr(service.GetDeviceList());
}

inline SetPtr NewMerged(Twin twin) {
  if (twin == Twin::Status) return SetPtr(std::make_unique<CNetConnectStatusImpl>().release());
  return SetPtr(std::make_unique<CNetConnectDeviceListImpl>().release());
}

// Adds the set the named simulated back-end answers to a merged set of the twin.
inline void AddFrom(Twin twin, IRecordSet& merged, const std::string& backend) {
  netconnect::sim::SimBackend* sim = netconnect::sim::FindBackend(backend);
  ASSERT_NE(sim, nullptr) << backend;
  if (twin == Twin::Status) {
    static_cast<CNetConnectStatusImpl&>(merged).AddNetConnectStatus(sim->GetConnectStatus());
  } else {
    static_cast<CNetConnectDeviceListImpl&>(merged).AddNetConnectDeviceList(sim->GetDeviceList());
  }
}

// The name of the record the set stands on.
inline std::string CurrentName(Twin twin, IRecordSet& set) {
  if (twin == Twin::Status) return Text(static_cast<INetConnectStatus&>(set).GetProfileName());
  return Text(static_cast<INetConnectDeviceList&>(set).GetDeviceName());
}

// One EnumNextHandle; `name` gets the record's name when the result is 1.
inline int NextFlat(Twin twin, CNetConnectServiceImpl& service, const void* handle, std::string& name) {
  if (twin == Twin::Status) {
    _ST_NETCONNECT_STATUS record;
    const int result = service.EnumNextHandle(handle, HandleKind(twin), &record);
    name = netconnect::ToUtf8(record.szProfileName);
    return result;
  }
  _ST_NETCONNECT_DEVICE record;
  const int result = service.EnumNextHandle(handle, HandleKind(twin), &record);
  name = netconnect::ToUtf8(record.szDeviceName);
  return result;
}

// Past the last record: 0 from the numbers, the empty text (not null) from the texts,
// null from the device list's GetMac and the empty text from the status set's.
inline void ExpectDefaults(Twin twin, IRecordSet& set) {
  if (twin == Twin::Status) {
    auto& s = static_cast<CNetConnectStatusImpl&>(set);
    EXPECT_EQ(s.GetConnectState(), 0);
    EXPECT_EQ(s.GetConnectType(), 0);
    EXPECT_EQ(s.GetSignalStrength(), 0);
    for (const unsigned short* text : {s.GetProfileName(), s.GetDeviceName(), s.GetMac()}) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text[0], 0);
    }
  } else {
    auto& d = static_cast<CNetConnectDeviceListImpl&>(set);
    EXPECT_EQ(d.GetConnectState(), 0);
    EXPECT_EQ(d.GetConnectType(), 0);
    for (const unsigned short* text : {d.GetDeviceName(), d.GetDeviceType()}) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text[0], 0);
    }
    EXPECT_EQ(d.GetMac(), nullptr);
  }
}

// A service over the simulated back-ends of a scenario.
using TwinTest = ServiceTest;

}  // namespace netconnect::test
