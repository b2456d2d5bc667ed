#pragma once
// What status and devices share: a merged list of every back-end read through the merged
// set's own operations or, with --via-handles, one flat record at a time through the
// service's handle table, so both ways of reading can be compared; printed with the
// state's and type's names and, where the session mixes sources, each row's source.

#include <netconnect/netconnect.h>

#include <memory>
#include <string>
#include <vector>

#include "host/cli/command.h"
#include "host/cli/exit_codes.h"

namespace netconnect::host {

using ListRow = std::vector<FieldValue>;
using ListRows = std::vector<ListRow>;

// One list as a command reads it: the service's query, its handle kind, the columns its
// records hold and how a row is read from the set and from a flat record.
template <typename Set, typename Record>
struct RecordList {
  const char* name;
  const std::vector<std::string>& columns;
  Set* (INetConnectService::*query)();
  NETCONNECT_DATA::_EN_NETCONNECT_HANDLE kind;
  ListRow (*fromSet)(Set&);
  ListRow (*fromRecord)(const Record&);
};

// Whether a listing ends each row with where it came from ("source", "backend").
enum class SourceColumns { Shown, Left };

// The columns with "state_name" after "state" and "type_name" after "type", then where
// each row came from when shown.
std::vector<std::string> NamedColumns(const std::vector<std::string>& columns, SourceColumns source);

// Prints the rows, with the names beside the numbers, and a note of how they were read.
void PrintList(Context& ctx, const char* name, const std::vector<std::string>& columns, const ListRows& rows,
               const std::string& how);

// Tells on stderr each real connection back-end that gave no rows and says why through
// its GetLastError; the exit code is 1 when no rows came and some back-end failed.
int ReportSilentBackEnds(Context& ctx, const ListRows& rows, const std::vector<std::string>& columns);

template <typename Set, typename Record>
int ListRecords(Context& ctx, const RecordList<Set, Record>& list) {
  INetConnectService& service = ctx.Service();
  Set* set = (service.*list.query)();
  if (set == nullptr) {
    ctx.Out().Error(std::string("the service answered no ") + list.name + " set", kExitFalse);
    return kExitFalse;
  }
  ListRows rows;
  if (!ctx.Args().Flag("--via-handles")) {
    // MoveFirst, the getters, MoveNext while it answers true; Release at the end.
    const auto release = [](Set* s) { s->Release(); };
    const std::unique_ptr<Set, decltype(release)> owned(set, release);
    for (bool more = set->MoveFirst(); more; more = set->MoveNext()) rows.push_back(list.fromSet(*set));
    PrintList(ctx, list.name, list.columns, rows, "read with MoveFirst and MoveNext");
    return ReportSilentBackEnds(ctx, rows, list.columns);
  }
  // SaveHandle, EnumInitHandle, EnumNextHandle while it answers 1; CloseHandle ends the set.
  int last = ENUM_NEXT_INVALID_ARG;
  service.SaveHandle(set, list.kind);
  try {
    service.EnumInitHandle(set, list.kind);
    Record record;
    while ((last = service.EnumNextHandle(set, list.kind, &record)) == ENUM_NEXT_OK) {
      rows.push_back(list.fromRecord(record));
    }
  } catch (...) {
    service.CloseHandle(set);
    throw;
  }
  service.CloseHandle(set);
  PrintList(ctx, list.name, list.columns, rows, "read with EnumNextHandle (last result " + std::to_string(last) + ")");
  // A walk ends with 3 after its last record, or with 2 when there was none.
  if (last != ENUM_NEXT_NOT_ACTIVE && last != ENUM_NEXT_EMPTY) {
    ctx.Out().Error("EnumNextHandle ended with result " + std::to_string(last), kExitFalse);
    return kExitFalse;
  }
  return ReportSilentBackEnds(ctx, rows, list.columns);
}

}  // namespace netconnect::host
