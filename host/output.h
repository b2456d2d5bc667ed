#pragma once
// What a command prints: human-readable lines and tables by default, one JSON
// object per result (per line for streams) with --json.

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace nchost {

using FieldValue = std::variant<std::string, long long, bool>;
struct Field {
  std::string key;
  FieldValue value;
};

class Output {
 public:
  Output(bool json, std::FILE* out = stdout) : m_json(json), m_out(out) {}
  bool Json() const { return m_json; }

  // One result: "key: value" lines, or one JSON object on one line.
  void Record(const std::vector<Field>& fields);
  // Rows under a header, aligned; with --json, one object holding an array.
  void Table(const std::string& name, const std::vector<std::string>& columns,
             const std::vector<std::vector<FieldValue>>& rows);
  // A line of prose; dropped in JSON mode.
  void Say(const std::string& text);
  std::FILE* Stream() const { return m_out; }

 private:
  bool m_json;
  std::FILE* m_out;
};

std::string JsonEscape(const std::string& text);
std::string ToText(const FieldValue& value);

}  // namespace nchost
