#pragma once
// What a command prints: human-readable lines and tables by default; with --json,
// one JSON object per result on one line (JSON Lines), so a stream of results is
// read line by line. docs/json-output.md describes the objects.
//
// Only results go to the output stream; messages about failures go to stderr.

#include <cstddef>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace netconnect::host {

// A value of a result: text (UTF-8), whole number, truth value, real number, or
// null (a null pointer where a text was expected).
using FieldValue = std::variant<std::string, long long, bool, double, std::nullptr_t>;
struct Field {
  std::string key;
  FieldValue value;
};

class Output {
 public:
  // `command` becomes the "command" member that opens every JSON object.
  Output(bool json, std::FILE* out = stdout, std::string command = {})
      : m_json(json), m_out(out), m_command(std::move(command)) {}
  bool Json() const { return m_json; }

  // One result: "key: value" lines, or one JSON object on one line.
  void Record(const std::vector<Field>& fields);
  // Rows under a header, aligned; with --json, one object whose member `name` holds
  // an array of objects, one per row.
  void Table(const std::string& name, const std::vector<std::string>& columns,
             const std::vector<std::vector<FieldValue>>& rows);
  // One item of a stream (an event as it arrives): one "key=value ..." line, or one
  // JSON object on one line. Safe to call from several threads.
  void StreamItem(const std::vector<Field>& fields);
  // A line of prose; dropped in JSON mode.
  void Say(const std::string& text);
  std::FILE* Stream() const { return m_out; }

 private:
  void WriteLine(const std::string& line);
  bool m_json;
  std::FILE* m_out;
  std::string m_command;
};

// A JSON string literal for `text` (quotes included); invalid UTF-8 becomes U+FFFD.
std::string JsonEscape(const std::string& text);
// A value as a person reads it: texts as they are, null as "(null)".
std::string ToText(const FieldValue& value);

// UTF-16 text from the plugin as UTF-8; a null pointer reads as the empty text.
std::string Utf8OrEmpty(const unsigned short* text);
// UTF-16 text from the plugin as a field; a null pointer stays null.
FieldValue TextField(const unsigned short* text);
// Bytes as lower-case hexadecimal pairs separated by blanks ("0a ff").
std::string HexBytes(const unsigned char* bytes, std::size_t size);

}  // namespace netconnect::host
