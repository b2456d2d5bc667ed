#pragma once
// The fields of one AT information line ("+CREG: 2,1,\"00C3\",\"0000A13B\",7"): a run of
// decimal digits is a Number, a quoted text a Text, a parenthesised "(0-31)" a Range,
// which are the forms AT answers use.
//
// Accepted: the prefix up to the first ':' (none for bare answers such as an IMSI);
// fields separated by commas outside quotes and parentheses; blanks around a field are
// dropped; a quoted field may hold commas. Anything else is a Word (vendor noise,
// unquoted hex such as 00C3). A line of more than 1023 bytes is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netconnect::backends {

struct AtField {
  enum class Kind { Empty, Number, Text, Range, Word };
  Kind kind = Kind::Empty;
  std::string raw;  // as written, without the blanks around it

  // The number of a Number field that fits in 32 bits; nullopt for any other field.
  std::optional<std::uint32_t> Number() const;
  // The text of a Text field without its quotes, or the raw text of a Word or Number.
  std::string Text() const;
  // The bounds of a Range field.
  std::optional<std::pair<std::int32_t, std::int32_t>> Range() const;
};

struct AtLine {
  std::string prefix;  // "+CREG"; empty when the line has no ':'
  std::vector<AtField> fields;
};

std::optional<AtLine> ReadAtLine(std::string_view line);
// The line without blanks, tabs and line ends at either side.
std::string_view TrimAt(std::string_view text);
// Whether the text is one or more decimal digits and nothing else.
bool AllDigits(std::string_view text);

}  // namespace netconnect::backends
