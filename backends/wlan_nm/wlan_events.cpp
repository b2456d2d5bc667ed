/*
 * Compares two snapshots and lists the events that lead from one to the other, keeping no state of
 * its own. Devices and status rows are matched by name through ByName, SSIDs by set membership.
 * The order is fixed: devices changed, devices gone, SSIDs appeared, rows changed, rows gone,
 * SSIDs gone.
 */
#include "backends/wlan_nm/wlan_events.h"

#include <netconnect/netconnect_types.h>

#include <map>

#include "backends/wlan_nm/wlan_facts.h"

namespace netconnect::backends {

namespace {

constexpr int kWlanType = NETCONNECT_DATA::CONNECT_TYPE_WLAN;

// The map points into `rows`, which must outlive it unchanged. Of rows sharing a key, the first is
// kept, as emplace does not overwrite.
template <typename Row, typename Key>
std::map<std::string, const Row*> ByName(const std::vector<Row>& rows, Key key) {
  std::map<std::string, const Row*> named;
  for (const Row& row : rows) named.emplace(key(row), &row);
  return named;
}

WlanEvent StateOf(StatusRow row) { return {WlanEvent::Kind::State, std::move(row), {}}; }
WlanEvent DeviceState(const std::string& device, int state) { return StateOf({device, device, state, kWlanType, 0}); }

}  // namespace

std::vector<WlanEvent> EventsBetween(const WlanSnapshot& before, const WlanSnapshot& after) {
  std::vector<WlanEvent> events;
  const auto deviceName = [](const DeviceRow& d) { return d.device; };
  const auto oldDevices = ByName(before.devices, deviceName);
  const auto newDevices = ByName(after.devices, deviceName);
  for (const auto& [name, device] : newDevices) {
    const auto old = oldDevices.find(name);
    if (old == oldDevices.end() || old->second->state != device->state)
      events.push_back(DeviceState(name, device->state));
  }
  for (const auto& [name, device] : oldDevices) {
    if (newDevices.count(name) == 0) events.push_back(DeviceState(name, kWlanUnavailable));
  }

  for (const auto& ssid : after.visible) {
    if (before.visible.count(ssid) == 0) events.push_back({WlanEvent::Kind::Message, {}, "SSID appeared: " + ssid});
  }
  const auto profile = [](const StatusRow& r) { return r.profile; };
  const auto oldRows = ByName(before.status, profile);
  const auto newRows = ByName(after.status, profile);
  for (const StatusRow& row : after.status) {
    const auto old = oldRows.find(row.profile);
    // A signal going from 40 to 45 is told for a connected row but not for a connecting one.
    const bool changed = old == oldRows.end() ? row.state != kWlanDisconnected
                                              : old->second->state != row.state || old->second->device != row.device ||
                                                    (row.state == kWlanConnected && old->second->signal != row.signal);
    if (changed) events.push_back(StateOf(row));
  }
  for (const StatusRow& row : before.status) {
    if (newRows.count(row.profile) == 0 && row.state != kWlanDisconnected) {
      // The copy keeps profile and device, so the host can match this last event to the record it
      // knew.
      StatusRow idle = row;
      idle.state = kWlanDisconnected;
      idle.signal = 0;
      events.push_back(StateOf(idle));
    }
  }
  for (const auto& ssid : before.visible) {
    if (after.visible.count(ssid) == 0) events.push_back({WlanEvent::Kind::Message, {}, "SSID gone: " + ssid});
  }
  return events;
}

}  // namespace netconnect::backends
