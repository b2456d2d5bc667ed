/*
 * Splits one AT information line into an optional prefix and comma-separated fields. ReadAtLine
 * cuts the text, and FieldOf gives each piece a kind from its form alone; Number, Text and Range
 * convert later, from raw, and count on that kind having checked the digits, quotes or
 * parentheses. A kind does not promise a value: a Number field of 4294967296 still yields nullopt.
 */
#include "backends/modem/at_fields.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace netconnect::backends {

namespace {

constexpr std::size_t kLongestLine = 1023;

// All of `digits` as a decimal number of type T; nullopt when it is not one or does not fit.
template <typename T>
std::optional<T> DecimalOf(std::string_view digits) {
  T value{};
  const char* end = digits.data() + digits.size();
  // from_chars stops at the first character it cannot use, so stop must reach end: "12a" is
  // refused, and so is a number beyond T.
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc{} || stop != end || digits.empty()) return std::nullopt;
  return value;
}

// "(a-b)" or "(a)" with unsigned decimal bounds: the form RANGE reads.
bool IsRange(std::string_view text) {
  if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
  const std::string_view inner = text.substr(1, text.size() - 2);
  const auto dash = inner.find('-');
  // Nine digits at most, so that a bound (up to 999999999) fits the int32_t of Range; a longer one
  // makes the field a Word.
  if (dash == std::string_view::npos) return AllDigits(inner) && inner.size() <= 9;
  const auto begin = inner.substr(0, dash), end = inner.substr(dash + 1);
  return AllDigits(begin) && AllDigits(end) && begin.size() <= 9 && end.size() <= 9;
}

// A lone quote character becomes a Word, because Text cuts off two characters and needs both.
AtField FieldOf(std::string_view text) {
  AtField field;
  field.raw = std::string(TrimAt(text));
  const std::string_view raw = field.raw;
  if (raw.empty()) {
    field.kind = AtField::Kind::Empty;
  } else if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    field.kind = AtField::Kind::Text;
  } else if (AllDigits(raw)) {
    field.kind = AtField::Kind::Number;
  } else if (IsRange(raw)) {
    field.kind = AtField::Kind::Range;
  } else {
    field.kind = AtField::Kind::Word;
  }
  return field;
}

}  // namespace

bool AllDigits(std::string_view text) {
  // all_of holds for an empty text, hence the separate test.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view TrimAt(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> AtField::Number() const {
  if (kind != Kind::Number) return std::nullopt;
  return DecimalOf<std::uint32_t>(raw);
}

std::string AtField::Text() const {
  if (kind != Kind::Text) return raw;
  // The quotes go; a NUL ends the text, as it ends the C strings the text is copied into.
  const std::string_view inner = std::string_view(raw).substr(1, raw.size() - 2);
  return std::string(inner.substr(0, inner.find('\0')));
}

std::optional<std::pair<std::int32_t, std::int32_t>> AtField::Range() const {
  if (kind != Kind::Range) return std::nullopt;
  const std::string_view inner = std::string_view(raw).substr(1, raw.size() - 2);
  const auto dash = inner.find('-');
  // "(5)" is a range of one value.
  const auto begin = DecimalOf<std::int32_t>(inner.substr(0, dash));
  const auto end = dash == std::string_view::npos ? begin : DecimalOf<std::int32_t>(inner.substr(dash + 1));
  if (!begin || !end) return std::nullopt;
  return std::make_pair(*begin, *end);
}

std::optional<AtLine> ReadAtLine(std::string_view text) {
  text = TrimAt(text);
  if (text.size() > kLongestLine) return std::nullopt;
  AtLine line;
  std::string_view rest = text;
  const auto colon = text.find(':');
  // A colon after a quote belongs to the text: "a:b",1 has no prefix. Without a quote, find gives
  // npos, which is above any colon.
  if (colon != std::string_view::npos && text.find('"') > colon) {
    line.prefix = std::string(TrimAt(text.substr(0, colon)));
    rest = text.substr(colon + 1);
  }
  bool quoted = false;
  int depth = 0;
  std::size_t start = 0;
  // One step past the end closes the last field, even inside an open quote or parenthesis. So
  // "1,,3" gives three fields, the middle one Empty.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    const char c = i < rest.size() ? rest[i] : ',';
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    // A stray ')' must not take depth below zero, or later commas would stop separating.
    if (!quoted && c == ')' && depth > 0) --depth;
    if ((c == ',' && !quoted && depth == 0) || i == rest.size()) {
      line.fields.push_back(FieldOf(rest.substr(start, i - start)));
      start = i + 1;
    }
  }
  return line;
}

}  // namespace netconnect::backends
