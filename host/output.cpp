#include "host/output.h"

#include <algorithm>

namespace nchost {

std::string JsonEscape(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {

std::string ToJson(const FieldValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return JsonEscape(*s);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<long long>(value));
}

}  // namespace

std::string ToText(const FieldValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return std::to_string(std::get<long long>(value));
}

void Output::Record(const std::vector<Field>& fields) {
  if (m_json) {
    std::string line = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) line += ",";
      line += JsonEscape(fields[i].key) + ":" + ToJson(fields[i].value);
    }
    std::fprintf(m_out, "%s}\n", line.c_str());
  } else {
    std::size_t width = 0;
    for (const auto& f : fields) width = std::max(width, f.key.size());
    for (const auto& f : fields) {
      std::fprintf(m_out, "%-*s  %s\n", static_cast<int>(width + 1), (f.key + ":").c_str(), ToText(f.value).c_str());
    }
  }
  std::fflush(m_out);
}

void Output::Table(const std::string& name, const std::vector<std::string>& columns,
                   const std::vector<std::vector<FieldValue>>& rows) {
  if (m_json) {
    std::string line = "{" + JsonEscape(name) + ":[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r) line += ",";
      line += "{";
      for (std::size_t c = 0; c < columns.size() && c < rows[r].size(); ++c) {
        if (c) line += ",";
        line += JsonEscape(columns[c]) + ":" + ToJson(rows[r][c]);
      }
      line += "}";
    }
    std::fprintf(m_out, "%s]}\n", line.c_str());
    std::fflush(m_out);
    return;
  }
  std::vector<std::size_t> widths;
  for (const auto& c : columns) widths.push_back(c.size());
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], ToText(row[c]).size());
  }
  auto printRow = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string cell = cells[c];
      if (c + 1 < cells.size()) cell.resize(widths[c] + 2, ' ');
      line += cell;
    }
    std::fprintf(m_out, "%s\n", line.c_str());
  };
  printRow(columns);
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (const auto& v : row) cells.push_back(ToText(v));
    printRow(cells);
  }
  if (rows.empty()) std::fprintf(m_out, "(no records)\n");
  std::fflush(m_out);
}

void Output::Say(const std::string& text) {
  if (m_json) return;
  std::fprintf(m_out, "%s\n", text.c_str());
  std::fflush(m_out);
}

}  // namespace nchost
