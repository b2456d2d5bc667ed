#pragma once
// What a command prints: human-readable lines and tables by default; with --json,
// one JSON object per result on one line (JSON Lines), each carrying "schema": 1, so
// a stream of results is read line by line (docs/json-output.md describes them and
// docs/netconnect-host.schema.json is their schema); with -t/--terse, values only,
// colon-separated, one line per record or row, as scripts split them.
//
// Only results go to the output stream; remarks and errors go to stderr. Every write
// is flushed and checked: one that fails throws OutputError, so nothing reports
// success over output that was lost.

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace netconnect::host {

// The version of the JSON objects' shape; it grows when a member changes meaning or goes.
inline constexpr long long kJsonSchemaVersion = 1;

// A value of a result: text (UTF-8), whole number, truth value, real number, or
// null (a null pointer where a text was expected).
using FieldValue = std::variant<std::string, long long, bool, double, std::nullptr_t>;
struct Field {
  std::string key;
  FieldValue value;
};

// A write to the output failed; `error` is the errno of the failure.
struct OutputError : std::runtime_error {
  explicit OutputError(int errorNumber);
  int error;
};

// -f names a field a command does not have.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OutputOptions {
  bool json = false;
  bool terse = false;
  std::vector<std::string> fields;  // -f: these fields only, in this order; empty: all
  bool fieldHelp = false;           // -f help: list the command's fields instead of running it
};

class Output {
 public:
  // `command` becomes the "command" member that opens every JSON object.
  Output(OutputOptions options, std::FILE* out = stdout, std::string command = {})
      : m_options(std::move(options)), m_out(out), m_command(std::move(command)) {}
  Output(bool json, std::FILE* out = stdout, std::string command = {})
      : Output(OutputOptions{json, false, {}}, out, std::move(command)) {}
  bool Json() const { return m_options.json; }
  // Neither JSON nor terse: output for people.
  bool Human() const { return !m_options.json && !m_options.terse; }
  // Whether -f chose the fields.
  bool FieldsChosen() const { return !m_options.fields.empty(); }
  const std::string& Command() const { return m_command; }

  // One result: "key: value" lines, one JSON object on one line, or one terse line.
  void Record(const std::vector<Field>& fields);
  // Rows under a header, aligned; with --json, one object whose member `name` holds
  // an array of objects, one per row; terse, one line per row and no header.
  void Table(const std::string& name, const std::vector<std::string>& columns,
             const std::vector<std::vector<FieldValue>>& rows);
  // Refuses -f names that are none of `known`, the fields the command's results may
  // carry: a stream checks them before its first item, since not every item has each.
  void CheckFields(const std::vector<std::string>& known) const;
  // One item of a stream (an event as it arrives): one "key=value ..." line, one
  // JSON object on one line, or one terse line. -f chooses the columns: one the item
  // lacks is null in JSON, empty in terse form, and left out of the line for people.
  // Safe to call from several threads.
  void StreamItem(const std::vector<Field>& fields);
  // A line for people on the output (the tour's story); dropped in JSON and terse mode.
  void Say(const std::string& text);
  // A remark about the run for people (progress, counts), on stderr; dropped in JSON
  // and terse mode.
  void Note(const std::string& text);
  // A failure, on stderr: "netconnect-host: TEXT" and the hint's line, or under --json
  // one object with "error" and "exit_code".
  void Error(const std::string& text, int exitCode, const std::string& hint = {});
  std::FILE* Stream() const { return m_out; }

 private:
  void WriteLine(const std::string& line);
  // One result of exactly these fields, chosen already.
  void WriteRecord(const std::vector<Field>& fields);
  std::vector<Field> Selected(const std::vector<Field>& fields) const;
  OutputOptions m_options;
  std::FILE* m_out;
  std::string m_command;
};

// Writes `line` and a newline to `out` and flushes; throws OutputError when that fails.
void WriteCheckedLine(std::FILE* out, const std::string& line);

// A JSON string literal for `text` (quotes included); invalid UTF-8 becomes U+FFFD.
std::string JsonEscape(const std::string& text);
// A value as a person reads it: texts as they are, null as "(null)".
std::string ToText(const FieldValue& value);
// A value in terse form: ':' and '\' escaped with '\', null as the empty text.
std::string TerseText(const FieldValue& value);

// UTF-16 text from the plugin as UTF-8; a null pointer reads as the empty text.
std::string Utf8OrEmpty(const unsigned short* text);
// UTF-16 text from the plugin as a field; a null pointer stays null.
FieldValue TextField(const unsigned short* text);
// Bytes as lower-case hexadecimal pairs separated by blanks ("0a ff").
std::string HexBytes(const unsigned char* bytes, std::size_t size);

}  // namespace netconnect::host
