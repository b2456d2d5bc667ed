/*
 * Turns the raw rows of a listing into the printed table, then accounts for back-ends that gave no
 * row. PrintList settles once whether the source is shown and hands that choice to both
 * NamedColumns and WithNames, which must add their cells at the same places or headings and values
 * drift apart. Cells are found by column name, so the columns need "state" and "type", held in the
 * rows as long long. ReportSilentBackEnds takes the raw rows, not the named ones, because its
 * index counts the raw columns.
 */
#include "host/commands/record_listing.h"

#include <algorithm>
#include <cstddef>

#include "host/session/backend_reason.h"

namespace netconnect::host {

namespace {

// Widens each row to match NamedColumns. With the status columns state is cell 2 and type cell 3,
// so five cells become seven, or nine with the source.
ListRows WithNames(const ListRows& rows, const std::vector<std::string>& columns, const BackendDirectory& backends,
                   SourceColumns source) {
  std::size_t stateAt = 0;
  std::size_t typeAt = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == "state") stateAt = c;
    if (columns[c] == "type") typeAt = c;
  }
  ListRows named;
  named.reserve(rows.size());
  for (const auto& row : rows) {
    const auto state = static_cast<int>(std::get<long long>(row[stateAt]));
    const auto type = static_cast<int>(std::get<long long>(row[typeAt]));
    // A type with no back-end gives null here; its cells are still added, as nulls, so the row
    // keeps its width.
    const BackendDescriptor* backend = backends.ForType(type);
    named.emplace_back();
    for (std::size_t c = 0; c < row.size(); ++c) {
      named.back().push_back(row[c]);
      if (c == stateAt) named.back().push_back(backend ? backend->StateName(state) : FieldValue(nullptr));
      if (c == typeAt) named.back().push_back(ConnectTypeName(type));
    }
    if (source == SourceColumns::Shown) {
      named.back().push_back(backend ? FieldValue(backend->source) : FieldValue(nullptr));
      named.back().push_back(backend ? FieldValue(backend->plugin) : FieldValue(nullptr));
    }
  }
  return named;
}

}  // namespace

// People see the source only when the session mixes sources.
std::vector<std::string> NamedColumns(const std::vector<std::string>& columns, SourceColumns source) {
  std::vector<std::string> named;
  for (const auto& c : columns) {
    named.push_back(c);
    if (c == "state" || c == "type") named.push_back(c + "_name");
  }
  if (source == SourceColumns::Shown) named.insert(named.end(), {"source", "backend"});
  return named;
}

void PrintList(Context& ctx, const char* name, const std::vector<std::string>& columns, const ListRows& rows,
               const std::string& how) {
  const BackendDirectory& backends = ctx.Backends();
  const SourceColumns source = ctx.Out().Json() || ctx.Out().FieldsChosen() || backends.MixesSources()
                                   ? SourceColumns::Shown
                                   : SourceColumns::Left;
  ctx.Out().Table(name, NamedColumns(columns, source), WithNames(rows, columns, backends, source));
  ctx.Out().Note(std::to_string(rows.size()) + " record(s), " + how);
}

int ReportSilentBackEnds(Context& ctx, const ListRows& rows, const std::vector<std::string>& columns) {
  const std::size_t typeAt =
      static_cast<std::size_t>(std::find(columns.begin(), columns.end(), "type") - columns.begin());
  int failed = 0;
  std::vector<std::string> texts;
  for (const auto& backend : ctx.Backends().Loaded()) {
    if (backend.source != "real") continue;
    // Compared by role, not by type number, so a row of any type routed to this back-end counts as
    // its answer.
    const bool answered = std::any_of(rows.begin(), rows.end(), [&](const ListRow& row) {
      return RoleOfType(static_cast<int>(std::get<long long>(row[typeAt]))) == backend.role;
    });
    if (answered) continue;
    // An empty reason means there was nothing to list, which is no failure.
    if (std::string why = LastErrorText(ctx.Session().Container(), backend, AskBackend::Always); !why.empty()) {
      texts.push_back("the " + backend.role + " back-end did not answer: " + why);
      ++failed;
    }
  }
  // Worked out after the loop because all messages carry the same code: one failure beside three
  // rows is still told, but exits with kExitOk.
  const int code = rows.empty() && failed > 0 ? kExitFalse : kExitOk;
  for (const auto& text : texts) ctx.Out().Error(text, code);
  return code;
}

}  // namespace netconnect::host
