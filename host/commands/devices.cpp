// devices: the devices of every back-end in one merged list.
#include <netconnect/netconnect.h>

#include "host/cli/command_fields.h"
#include "host/commands/commands.h"
#include "host/commands/record_listing.h"

namespace netconnect::host {

namespace {

// What the records hold, read in this order; the names are added beside the state and type.
const std::vector<std::string> kDeviceColumns = {"device", "device_type", "mac", "state", "type"};

ListRow FromSet(INetConnectDeviceList& set) {
  return {Utf8OrEmpty(set.GetDeviceName()), Utf8OrEmpty(set.GetDeviceType()), Utf8OrEmpty(set.GetMac()),
          static_cast<long long>(set.GetConnectState()), static_cast<long long>(set.GetConnectType())};
}

ListRow FromRecord(const _ST_NETCONNECT_DEVICE& r) {
  return {Utf8OrEmpty(r.szDeviceName), Utf8OrEmpty(r.szDeviceType), Utf8OrEmpty(r.szMac),
          static_cast<long long>(r.nConnectState), static_cast<long long>(r.nConnectType)};
}

}  // namespace

std::vector<std::string> DeviceFields() { return NamedColumns(kDeviceColumns, SourceColumns::Shown); }

int RunDevices(Context& ctx) {
  return ListRecords(ctx, RecordList<INetConnectDeviceList, _ST_NETCONNECT_DEVICE>{
                              "devices", kDeviceColumns, &INetConnectService::GetDeviceList,
                              NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE, FromSet, FromRecord});
}

}  // namespace netconnect::host
