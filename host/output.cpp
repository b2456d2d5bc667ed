#include "host/output.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

namespace nchost {

namespace {

using nlohmann::ordered_json;

// Serialises one line; invalid UTF-8 from a back-end must not stop the output.
std::string Dump(const ordered_json& value) { return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

ordered_json ToJson(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no NaN or infinity.
          return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr);
        } else {
          return v;
        }
      },
      value);
}

ordered_json Object(const std::string& command) {
  ordered_json object = ordered_json::object();
  if (!command.empty()) object["command"] = command;
  return object;
}

// Results of one command may come from several threads (events); lines never interleave.
std::mutex g_lineMutex;

}  // namespace

std::string JsonEscape(const std::string& text) { return Dump(ordered_json(text)); }

std::string ToText(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return "(null)";
        } else if constexpr (std::is_same_v<T, double>) {
          return ordered_json(v).dump();
        } else {
          return std::to_string(v);
        }
      },
      value);
}

void Output::WriteLine(const std::string& line) {
  std::lock_guard lock(g_lineMutex);
  std::fprintf(m_out, "%s\n", line.c_str());
  std::fflush(m_out);
}

void Output::Record(const std::vector<Field>& fields) {
  if (m_json) {
    ordered_json object = Object(m_command);
    for (const auto& f : fields) object[f.key] = ToJson(f.value);
    WriteLine(Dump(object));
    return;
  }
  std::size_t width = 0;
  for (const auto& f : fields) width = std::max(width, f.key.size());
  std::string text;
  for (const auto& f : fields) {
    std::string key = f.key + ":";
    key.resize(width + 3, ' ');
    text += key + ToText(f.value) + (&f == &fields.back() ? "" : "\n");
  }
  WriteLine(text);
}

void Output::StreamItem(const std::vector<Field>& fields) {
  if (m_json) {
    Record(fields);
    return;
  }
  std::string line;
  for (const auto& f : fields) {
    if (!line.empty()) line += "  ";
    const std::string text = ToText(f.value);
    const bool quote = std::holds_alternative<std::string>(f.value) &&
                       (text.empty() || text.find_first_of(" \t\"") != std::string::npos);
    line += f.key + "=" + (quote ? JsonEscape(text) : text);
  }
  WriteLine(line);
}

void Output::Table(const std::string& name, const std::vector<std::string>& columns,
                   const std::vector<std::vector<FieldValue>>& rows) {
  if (m_json) {
    ordered_json list = ordered_json::array();
    for (const auto& row : rows) {
      ordered_json item = ordered_json::object();
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) item[columns[c]] = ToJson(row[c]);
      list.push_back(std::move(item));
    }
    ordered_json object = Object(m_command);
    object[name] = std::move(list);
    WriteLine(Dump(object));
    return;
  }
  std::vector<std::size_t> widths;
  for (const auto& c : columns) widths.push_back(c.size());
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], ToText(row[c]).size());
  }
  auto rowText = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string cell = cells[c];
      if (c + 1 < cells.size() && c < widths.size()) cell.resize(widths[c] + 2, ' ');
      line += cell;
    }
    return line;
  };
  std::string text = rowText(columns);
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (const auto& v : row) cells.push_back(ToText(v));
    text += "\n" + rowText(cells);
  }
  if (rows.empty()) text += "\n(no records)";
  WriteLine(text);
}

void Output::Say(const std::string& text) {
  if (m_json) return;
  WriteLine(text);
}

}  // namespace nchost
