/*
 * Renders results as aligned text, terse colon-separated values or JSON, after narrowing them to
 * the fields named by -f. Record, StreamItem and Table turn variant values into complete lines and
 * pass them to WriteLine, which holds one process-wide mutex while it writes, flushes and checks.
 * Terse is tested before JSON, so it wins if both are set. Notes and errors go to stderr under the
 * same mutex, without the write check.
 */
#include "host/cli/output.h"

#include <netconnect/utf16_string.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "host/cli/suggestions.h"

namespace netconnect::host {

namespace {

using nlohmann::ordered_json;

// Serialises one line; invalid UTF-8 from a back-end must not stop the output.
std::string Dump(const ordered_json& value) {
  // Indent -1 keeps the value on one line, false leaves non-ASCII characters as UTF-8, and replace
  // writes U+FFFD where the default handler would throw.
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

// ordered_json keeps insertion order, so command and schema come before the result's own keys. A
// field keyed "command" or "schema" would overwrite the one set here.
ordered_json Object(const std::string& command) {
  ordered_json object = ordered_json::object();
  if (!command.empty()) object["command"] = command;
  object["schema"] = kJsonSchemaVersion;
  return object;
}

std::string FieldList(const std::vector<std::string>& keys) {
  std::string list;
  for (const auto& key : keys) list += (list.empty() ? "" : ", ") + key;
  return list;
}

FieldError UnknownField(const std::string& name, const std::vector<std::string>& keys) {
  return FieldError("unknown field '" + name + "' (fields: " + FieldList(keys) + ")" + DidYouMean(name, keys));
}

// The positions of the -f fields among `keys`, in the order -f named them.
std::vector<std::size_t> Pick(const std::vector<std::string>& wanted, const std::vector<std::string>& keys) {
  std::vector<std::size_t> picked;
  if (wanted.empty()) {
    for (std::size_t i = 0; i < keys.size(); ++i) picked.push_back(i);
    return picked;
  }
  // With keys profile, state and -f state,profile the result is 1, 0. A name given twice is picked
  // twice: text and terse output repeat it, while a JSON object keeps one key.
  for (const auto& name : wanted) {
    const auto at = std::find(keys.begin(), keys.end(), name);
    if (at == keys.end()) throw UnknownField(name, keys);
    picked.push_back(static_cast<std::size_t>(at - keys.begin()));
  }
  return picked;
}

std::vector<std::string> KeysOf(const std::vector<Field>& fields) {
  std::vector<std::string> keys;
  keys.reserve(fields.size());
  for (const auto& f : fields) keys.push_back(f.key);
  return keys;
}

// Display width in code points; good enough for aligned columns of UTF-8 text.
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte "é"
  // has width 1.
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
  // Three places are kept for the dots: 48 code points pass unchanged, 49 become 45 plus "...".
  // Each round steps over a character's continuation bytes too, so the cut never splits one.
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

OutputError::OutputError(int errorNumber)
    : std::runtime_error(std::string("cannot write the output: ") + std::strerror(errorNumber)), error(errorNumber) {}

void WriteCheckedLine(std::FILE* out, const std::string& line) {
  // Cleared so that an older error is not reported; if a call fails without setting errno, EIO
  // stands in.
  errno = 0;
  // The flush brings a full disk or closed pipe to light at this line, not later when the buffer
  // empties.
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fputc('\n', out) == EOF ||
      std::fflush(out) != 0) {
    const int error = errno != 0 ? errno : EIO;
    // The stream's error flag is sticky; resetting it lets later writes be judged on their own.
    std::clearerr(out);
    throw OutputError(error);
  }
}

// The result includes the surrounding double quotes.
std::string JsonEscape(const std::string& text) { return Dump(ordered_json(text)); }

std::string TerseText(const FieldValue& value) {
  // Null and an empty string both come out empty in terse output; ToText's "(null)" is for people.
  if (std::holds_alternative<std::nullptr_t>(value)) return {};
  std::string out;
  for (char c : ToText(value)) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ToText(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          // Tested before the general branch, where to_string would print 1 or 0.
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return "(null)";
        } else if constexpr (std::is_same_v<T, double>) {
          // The JSON writer gives a short form that reads back to the same number: 0.1 stays
          // "0.1", where to_string gives "0.100000".
          return ordered_json(v).dump();
        } else {
          return std::to_string(v);
        }
      },
      value);
}

void Output::WriteLine(const std::string& line) {
  std::lock_guard lock(g_lineMutex);
  WriteCheckedLine(m_out, line);
}

std::vector<Field> Output::Selected(const std::vector<Field>& all) const {
  std::vector<Field> fields;
  for (std::size_t i : Pick(m_options.fields, KeysOf(all))) fields.push_back(all[i]);
  return fields;
}

void Output::Record(const std::vector<Field>& all) { WriteRecord(Selected(all)); }

void Output::WriteRecord(const std::vector<Field>& fields) {
  if (m_options.terse) {
    std::string line;
    // The first field is recognised by its address, not by an empty line so far, so an empty first
    // value keeps its separator: "" and "x" give ":x".
    for (const auto& f : fields) line += (&f == &fields.front() ? "" : ":") + TerseText(f.value);
    WriteLine(line);
    return;
  }
  if (m_options.json) {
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
    // The 3 covers the colon and two spaces. With keys state and profile the width is 7, so both
    // are padded to 10 and the values line up.
    key.resize(width + 3, ' ');
    text += key + ToText(f.value) + (&f == &fields.back() ? "" : "\n");
  }
  WriteLine(text);
}

// Checks the -f names against a full list of known fields. StreamItem needs this done separately,
// since it does not throw for a name that an item lacks.
void Output::CheckFields(const std::vector<std::string>& known) const {
  for (const auto& name : m_options.fields) {
    if (std::find(known.begin(), known.end(), name) == known.end()) throw UnknownField(name, known);
  }
}

void Output::StreamItem(const std::vector<Field>& all) {
  std::vector<Field> fields;
  if (m_options.fields.empty()) {
    fields = all;
  } else {
    for (const auto& name : m_options.fields) {
      const auto at = std::find_if(all.begin(), all.end(), [&](const Field& f) { return f.key == name; });
      if (at != all.end()) {
        fields.push_back(*at);
      } else if (!Human()) {
        // Items may carry different fields. A null holds the place of an absent one, so terse
        // positions and JSON keys stay the same from item to item; text for people leaves it out.
        fields.push_back({name, nullptr});
      }
    }
  }
  if (!Human()) {
    WriteRecord(fields);
    return;
  }
  std::string line;
  for (const auto& f : fields) {
    if (!line.empty()) line += "  ";
    const std::string text = ToText(f.value);
    // Only strings are quoted, when empty or holding a space, tab or double quote: name=home, but
    // name="my net". A null therefore prints as a bare (null), distinct from a string field that
    // is empty.
    const bool quote = std::holds_alternative<std::string>(f.value) &&
                       (text.empty() || text.find_first_of(" \t\"") != std::string::npos);
    line += f.key + "=" + (quote ? JsonEscape(text) : text);
  }
  WriteLine(line);
}

void Output::Table(const std::string& name, const std::vector<std::string>& allColumns,
                   const std::vector<std::vector<FieldValue>>& allRows) {
  const std::vector<std::size_t> picked = Pick(m_options.fields, allColumns);
  std::vector<std::string> columns;
  columns.reserve(picked.size());
  for (std::size_t c : picked) columns.push_back(allColumns[c]);
  std::vector<std::vector<FieldValue>> rows;
  rows.reserve(allRows.size());
  for (const auto& row : allRows) {
    rows.emplace_back();
    // A row shorter than the header is filled with nulls, not read past its end.
    for (std::size_t c : picked) rows.back().push_back(c < row.size() ? row[c] : FieldValue(nullptr));
  }
  if (m_options.terse) {
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) line += (c == 0 ? "" : ":") + TerseText(row[c]);
      WriteLine(line);
    }
    return;
  }
  if (m_options.json) {
    ordered_json list = ordered_json::array();
    for (const auto& row : rows) {
      ordered_json item = ordered_json::object();
      for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) item[columns[c]] = ToJson(row[c]);
      list.push_back(std::move(item));
    }
    ordered_json object = Object(m_command);
    // All rows go into one object under `name`, and no rows still give an empty array.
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
      // The last cell gets no padding, so lines carry no trailing blanks. Widths are the maximum
      // over header and cells, so the unsigned subtraction cannot wrap: width 7 with "up" adds 7 +
      // 2 - 2 = 7 spaces.
      if (c + 1 < line.size() && c < widths.size()) out += std::string(widths[c] + 2 - Width(line[c]), ' ');
    }
    return out;
  };
  std::string text = rowText(columns);
  for (const auto& row : cells) text += "\n" + rowText(row);
  // Only the table for people says this; terse output has no line at all for an empty table.
  if (rows.empty()) text += "\n(no records)";
  WriteLine(text);
}

void Output::Say(const std::string& text) {
  if (Human()) WriteLine(text);
}

void Output::Note(const std::string& text) {
  if (!Human()) return;
  std::lock_guard lock(g_lineMutex);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void Output::Error(const std::string& text, int exitCode, const std::string& hint) {
  std::lock_guard lock(g_lineMutex);
  if (m_options.json) {
    ordered_json object = Object(m_command);
    object["error"] = text;
    object["exit_code"] = exitCode;
    std::fprintf(stderr, "%s\n", Dump(object).c_str());
  } else {
    // The temporary made from the hint lives until fprintf returns, so its c_str() stays valid for
    // the call. JSON errors carry the exit code but drop the hint.
    std::fprintf(stderr, "netconnect-host: %s\n%s", text.c_str(), hint.empty() ? "" : (hint + "\n").c_str());
  }
}

std::string Utf8OrEmpty(const unsigned short* text) {
  return text == nullptr ? std::string() : netconnect::ToUtf8(text);
}

// Keeps null apart from empty text, which Utf8OrEmpty merges: JSON shows null and text shows
// "(null)".
FieldValue TextField(const unsigned short* text) {
  return text == nullptr ? FieldValue(nullptr) : FieldValue(netconnect::ToUtf8(text));
}

std::string HexBytes(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Two digits and a space per byte, one more than needed: 0x0a 0xff becomes "0a ff", 5 characters
  // of 6 reserved. Size 0 gives an empty string without reading `bytes`.
  out.reserve(size * 3);
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace netconnect::host
