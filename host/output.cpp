/*
 * Turns the results of commands into text for people or into JSON, one object per line. Each
 * printing method checks the mode first, builds its whole output as one string and hands it to
 * WriteLine, the one place that touches the stream. Field values pass through ToJson or ToText,
 * which choose the form by the type the variant holds. The free functions at the end convert
 * UTF-16 texts and raw bytes into such values.
 */
#include "host/output.h"

#include <netconnect/utf16_string.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

namespace netconnect::host {

namespace {

using nlohmann::ordered_json;

// Serialises one line; invalid UTF-8 from a back-end must not stop the output.
std::string Dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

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
  // Set first because ordered_json keeps insertion order; an empty command name adds no member.
  if (!command.empty()) object["command"] = command;
  return object;
}

// Display width in code points; good enough for aligned columns of UTF-8 text.
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: the two bytes C3 A9 make
  // a width of 1.
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

// A table cell for people: a text of a thousand units must not push the columns off screen.
std::string Cell(const FieldValue& value) {
  constexpr std::size_t kMax = 48;
  std::string text = ToText(value);
  if (Width(text) <= kMax) return text;
  std::size_t points = 0;
  std::size_t cut = 0;
  // Takes 45 code points, so that with the three dots the cell is 48 wide. Each round steps over
  // one lead byte and its continuation bytes, so a character is never cut in half.
  while (cut < text.size() && points < kMax - 3) {
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    ++points;
  }
  return text.substr(0, cut) + "...";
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
          // Uses the JSON form so that a number reads the same in both modes, for instance 0.1 and
          // not the 0.100000 of std::to_string.
          return ordered_json(v).dump();
        } else {
          return std::to_string(v);
        }
      },
      value);
}

void Output::WriteLine(const std::string& line) {
  // The mutex is shared by all Output objects, so two of them on the same stream do not mix their
  // lines either.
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
    // The longest key gets its colon and two blanks: with the keys "a" and "name" the values both
    // start at column 7, counted from 0.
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
    // Only texts can need quotes: an empty one would vanish after the "=", and a blank would look
    // like the end of the value.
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
      // A row shorter than the header leaves out its last members, and cells beyond the header are
      // dropped. Values are not shortened here, unlike the cells of the text table.
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) item[columns[c]] = ToJson(row[c]);
      list.push_back(std::move(item));
    }
    ordered_json object = Object(m_command);
    object[name] = std::move(list);
    WriteLine(Dump(object));
    return;
  }
  std::vector<std::vector<std::string>> cells;
  for (const auto& row : rows) {
    cells.emplace_back();
    for (const auto& v : row) cells.back().push_back(Cell(v));
  }
  std::vector<std::size_t> widths;
  widths.reserve(columns.size());
  for (const auto& c : columns) widths.push_back(Width(c));
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  }
  auto rowText = [&](const std::vector<std::string>& line) {
    std::string out;
    for (std::size_t c = 0; c < line.size(); ++c) {
      out += line[c];
      // The last cell of a line gets no padding, so lines have no trailing blanks from alignment.
      if (c + 1 < line.size() && c < widths.size()) out += std::string(widths[c] + 2 - Width(line[c]), ' ');
    }
    return out;
  };
  std::string text = rowText(columns);
  for (const auto& row : cells) text += "\n" + rowText(row);
  if (rows.empty()) text += "\n(no records)";
  WriteLine(text);
}

void Output::Say(const std::string& text) {
  if (m_json) return;
  WriteLine(text);
}

std::string Utf8OrEmpty(const unsigned short* text) {
  return text == nullptr ? std::string() : netconnect::ToUtf8(text);
}

FieldValue TextField(const unsigned short* text) {
  // Keeps null apart from the empty text, which Utf8OrEmpty merges.
  return text == nullptr ? FieldValue(nullptr) : FieldValue(netconnect::ToUtf8(text));
}

std::string HexBytes(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 3);
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace netconnect::host
