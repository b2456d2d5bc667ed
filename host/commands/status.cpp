// status: the connection status of every back-end in one merged list.
#include <netconnect/netconnect.h>

#include "host/cli/command_fields.h"
#include "host/commands/commands.h"
#include "host/commands/record_listing.h"

namespace netconnect::host {

namespace {

// What the records hold, read in this order; the names are added beside the state and type.
const std::vector<std::string> kStatusColumns = {"profile", "device", "state", "type", "signal"};

ListRow FromSet(INetConnectStatus& set) {
  return {Utf8OrEmpty(set.GetProfileName()), Utf8OrEmpty(set.GetDeviceName()),
          static_cast<long long>(set.GetConnectState()), static_cast<long long>(set.GetConnectType()),
          static_cast<long long>(set.GetSignalStrength())};
}

ListRow FromRecord(const _ST_NETCONNECT_STATUS& r) {
  return {Utf8OrEmpty(r.szProfileName), Utf8OrEmpty(r.szDeviceName), static_cast<long long>(r.nConnectState),
          static_cast<long long>(r.nConnectType), static_cast<long long>(r.nSignalStrength)};
}

}  // namespace

std::vector<std::string> StatusFields() { return NamedColumns(kStatusColumns, SourceColumns::Shown); }

int RunStatus(Context& ctx) {
  return ListRecords(ctx, RecordList<INetConnectStatus, _ST_NETCONNECT_STATUS>{
                              "status", kStatusColumns, &INetConnectService::GetConnectStatus,
                              NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS, FromSet, FromRecord});
}

}  // namespace netconnect::host
