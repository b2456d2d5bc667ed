// status and devices: the merged lists of every back-end, read through the merged
// set's own operations or, with --via-handles, one flat record at a time through
// the service's handle table, so both ways of reading can be compared.
#include <netconnect/netconnect.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/command_fields.h"
#include "host/commands/commands.h"
#include "host/session/backend_reason.h"

namespace netconnect::host {

namespace {

using Row = std::vector<FieldValue>;
using Rows = std::vector<Row>;

long long Number(int value) { return static_cast<long long>(value); }

// What the records hold, read in this order; the names are added beside the state and type.
const std::vector<std::string> kStatusColumns = {"profile", "device", "state", "type", "signal"};
const std::vector<std::string> kDeviceColumns = {"device", "device_type", "mac", "state", "type"};

// The columns with "state_name" after "state" and "type_name" after "type", then where
// each row came from; people see the source only when the session mixes sources.
std::vector<std::string> NamedColumns(const std::vector<std::string>& columns, bool withSource) {
  std::vector<std::string> named;
  for (const auto& c : columns) {
    named.push_back(c);
    if (c == "state" || c == "type") named.push_back(c + "_name");
  }
  if (withSource) named.insert(named.end(), {"source", "backend"});
  return named;
}

Rows WithNames(const Rows& rows, const std::vector<std::string>& columns, const BackendDirectory& backends,
               bool withSource) {
  std::size_t stateAt = 0;
  std::size_t typeAt = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == "state") stateAt = c;
    if (columns[c] == "type") typeAt = c;
  }
  Rows named;
  named.reserve(rows.size());
  for (const auto& row : rows) {
    const auto state = static_cast<int>(std::get<long long>(row[stateAt]));
    const auto type = static_cast<int>(std::get<long long>(row[typeAt]));
    const BackendDescriptor* backend = backends.ForType(type);
    named.emplace_back();
    for (std::size_t c = 0; c < row.size(); ++c) {
      named.back().push_back(row[c]);
      if (c == stateAt) named.back().push_back(backend ? backend->StateName(state) : FieldValue(nullptr));
      if (c == typeAt) named.back().push_back(ConnectTypeName(type));
    }
    if (withSource) {
      named.back().push_back(backend ? FieldValue(backend->source) : FieldValue(nullptr));
      named.back().push_back(backend ? FieldValue(backend->plugin) : FieldValue(nullptr));
    }
  }
  return named;
}

Row RowOf(INetConnectStatus& set) {
  return {Utf8OrEmpty(set.GetProfileName()), Utf8OrEmpty(set.GetDeviceName()), Number(set.GetConnectState()),
          Number(set.GetConnectType()), Number(set.GetSignalStrength())};
}
Row RowOf(const _ST_NETCONNECT_STATUS& r) {
  return {Utf8OrEmpty(r.szProfileName), Utf8OrEmpty(r.szDeviceName), Number(r.nConnectState), Number(r.nConnectType),
          Number(r.nSignalStrength)};
}
Row RowOf(INetConnectDeviceList& set) {
  return {Utf8OrEmpty(set.GetDeviceName()), Utf8OrEmpty(set.GetDeviceType()), Utf8OrEmpty(set.GetMac()),
          Number(set.GetConnectState()), Number(set.GetConnectType())};
}
Row RowOf(const _ST_NETCONNECT_DEVICE& r) {
  return {Utf8OrEmpty(r.szDeviceName), Utf8OrEmpty(r.szDeviceType), Utf8OrEmpty(r.szMac), Number(r.nConnectState),
          Number(r.nConnectType)};
}

struct ReleaseSet {
  void operator()(IRecordSet* set) const { set->Release(); }
};

// MoveFirst, the getters, MoveNext while it answers true; Release at the end.
template <typename Set>
Rows WalkSet(Set* merged) {
  std::unique_ptr<Set, ReleaseSet> set(merged);
  Rows rows;
  for (bool more = set->MoveFirst(); more; more = set->MoveNext()) rows.push_back(RowOf(*set));
  return rows;
}

// SaveHandle, EnumInitHandle, EnumNextHandle while it answers 1; CloseHandle ends the set.
template <typename Record, typename Set>
Rows WalkHandles(INetConnectService& service, Set* set, NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind, int& last) {
  service.SaveHandle(set, kind);
  Rows rows;
  try {
    service.EnumInitHandle(set, kind);
    Record record;
    while ((last = service.EnumNextHandle(set, kind, &record)) == ENUM_NEXT_OK) rows.push_back(RowOf(record));
  } catch (...) {
    service.CloseHandle(set);
    throw;
  }
  service.CloseHandle(set);
  return rows;
}

// Tells on stderr each real connection back-end that gave no rows and says why through
// its GetLastError; the exit code is 1 when no rows came and some back-end failed.
int ReportSilentBackEnds(Context& ctx, const Rows& rows, const std::vector<std::string>& columns) {
  const std::size_t typeAt =
      static_cast<std::size_t>(std::find(columns.begin(), columns.end(), "type") - columns.begin());
  int failed = 0;
  std::vector<std::string> texts;
  for (const auto& backend : ctx.Backends().Loaded()) {
    if (backend.source != "real") continue;
    const bool answered = std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
      return RoleOfType(static_cast<int>(std::get<long long>(row[typeAt]))) == backend.role;
    });
    if (answered) continue;
    if (std::string why = LastErrorText(ctx.Session().Container(), backend, true); !why.empty()) {
      texts.push_back("the " + backend.role + " back-end did not answer: " + why);
      ++failed;
    }
  }
  const int code = rows.empty() && failed > 0 ? kExitFalse : kExitOk;
  for (const auto& text : texts) ctx.Out().Error(text, code);
  return code;
}

template <typename Record, typename Set>
int List(Context& ctx, const char* name, const std::vector<std::string>& columns, Set* (INetConnectService::*query)(),
         NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind) {
  const bool viaHandles = ctx.Args().Flag("--via-handles");
  INetConnectService& service = ctx.Service();
  Set* set = (service.*query)();
  if (set == nullptr) {
    ctx.Out().Error(std::string("the service answered no ") + name + " set", kExitFalse);
    return kExitFalse;
  }
  const BackendDirectory& backends = ctx.Backends();
  const bool withSource = ctx.Out().Json() || ctx.Out().FieldsChosen() || backends.MixesSources();
  if (!viaHandles) {
    const Rows rows = WalkSet(set);
    ctx.Out().Table(name, NamedColumns(columns, withSource), WithNames(rows, columns, backends, withSource));
    ctx.Out().Note(std::to_string(rows.size()) + " record(s), read with MoveFirst and MoveNext");
    return ReportSilentBackEnds(ctx, rows, columns);
  }
  int last = ENUM_NEXT_INVALID_ARG;
  const Rows rows = WalkHandles<Record>(service, set, kind, last);
  ctx.Out().Table(name, NamedColumns(columns, withSource), WithNames(rows, columns, backends, withSource));
  ctx.Out().Note(std::to_string(rows.size()) + " record(s), read with EnumNextHandle (last result " +
                 std::to_string(last) + ")");
  // A walk ends with 3 after its last record, or with 2 when there was none.
  if (last != ENUM_NEXT_NOT_ACTIVE && last != ENUM_NEXT_EMPTY) {
    ctx.Out().Error("EnumNextHandle ended with result " + std::to_string(last), kExitFalse);
    return kExitFalse;
  }
  return ReportSilentBackEnds(ctx, rows, columns);
}

}  // namespace

std::vector<std::string> StatusFields() { return NamedColumns(kStatusColumns, true); }
std::vector<std::string> DeviceFields() { return NamedColumns(kDeviceColumns, true); }

int RunStatus(Context& ctx) {
  return List<_ST_NETCONNECT_STATUS>(ctx, "status", kStatusColumns, &INetConnectService::GetConnectStatus,
                                     NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS);
}

int RunDevices(Context& ctx) {
  return List<_ST_NETCONNECT_DEVICE>(ctx, "devices", kDeviceColumns, &INetConnectService::GetDeviceList,
                                     NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE);
}

}  // namespace netconnect::host
