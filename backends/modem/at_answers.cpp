/*
 * Reads modem answer lines into small structs and strings. Answers made of comma-separated fields
 * (operator, registration, signal) go through LineOfPrefix, which parses the line and checks its
 * command name, and then SmallNumber, which checks the range of a numeric field. The final code,
 * IMSI and PIN state are matched on the trimmed text instead. No state is kept between calls, so a
 * caller may try one line against several readers; SolicitedRegistrationOf and OperatorCodeOf
 * build on what RegistrationOf and OperatorOf return.
 */
#include "backends/modem/at_answers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "backends/modem/at_fields.h"

namespace netconnect::backends {

namespace {

// The range check comes before the cast, so a huge number is rejected and cannot wrap into a
// plausible int.
std::optional<int> SmallNumber(const AtField& field, std::uint32_t max) {
  const auto n = field.Number();
  if (!n || *n > max) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<AtLine> LineOfPrefix(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  auto line = ReadAtLine(text);
  if (!line) return std::nullopt;
  for (auto prefix : prefixes) {
    // Equal length plus a matching start means equality without case, so a longer command name
    // that merely begins with the prefix is not taken for it.
    if (line->prefix.size() == prefix.size() && StartsWithNoCase(line->prefix, prefix)) return line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FinalResult> FinalResultOf(std::string_view text) {
  const std::string_view line = TrimAt(text);
  FinalResult result;
  result.text = std::string(line);
  // Matching uses an upper-case copy of the same length, so offsets found in it also fit `line`,
  // while result.text keeps the modem's own spelling.
  std::string upper(line);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  using Kind = FinalResult::Kind;
  // Modems spell NO DIALTONE both ways; the digits are the same codes after ATV0.
  static constexpr std::array<std::pair<std::string_view, Kind>, 15> kExact = {
      {{"OK", Kind::Ok},
       {"ERROR", Kind::Error},
       {"NO CARRIER", Kind::NoCarrier},
       {"BUSY", Kind::Busy},
       {"NO ANSWER", Kind::NoAnswer},
       {"NO DIALTONE", Kind::NoDialtone},
       {"NO DIAL TONE", Kind::NoDialtone},
       {"COMMAND NOT SUPPORT", Kind::NotSupported},
       {"0", Kind::Ok},
       {"1", Kind::Connect},
       {"3", Kind::NoCarrier},
       {"4", Kind::Error},
       {"6", Kind::NoDialtone},
       {"7", Kind::Busy},
       {"8", Kind::NoAnswer}}};
  // Whole-line comparison: a data line such as "10" is not mistaken for the code "1", but a line
  // of just "1" does count as CONNECT.
  for (const auto& [word, kind] : kExact) {
    if (upper == word) {
      result.kind = kind;
      return result;
    }
  }
  // The space is required, so "CONNECT 150000000" matches and "CONNECTED" does not.
  if (upper == "CONNECT" || upper.starts_with("CONNECT ")) {
    result.kind = Kind::Connect;
    return result;
  }
  for (const auto& [prefix, kind] : {std::pair{std::string_view("+CME ERROR"), Kind::CmeError},
                                     std::pair{std::string_view("+CMS ERROR"), Kind::CmsError}}) {
    if (!upper.starts_with(prefix)) continue;
    // "+CME ERROR: 10", "+CME ERROR:10", "+CME ERROR 10", "+CME ERROR", "+CME ERROR: SIM not inserted".
    std::string_view rest = std::string_view(line).substr(prefix.size());
    // Something must separate the prefix from what follows, or a longer word starting the same way
    // would pass as an error code.
    if (!rest.empty() && rest.front() != ':' && rest.front() != ' ' && rest.front() != '\t') continue;
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    rest = TrimAt(rest);
    result.kind = kind;
    // Five digits at most keep stoi within int. "99999" passes this test but exceeds 65535, so the
    // result keeps its kind with code -1, as it does for an error given as text.
    if (AllDigits(rest) && rest.size() <= 5) {
      if (const int code = std::stoi(std::string(rest)); code <= 65535) result.code = code;
    }
    return result;
  }
  return std::nullopt;
}

bool IsUnsolicited(std::string_view text) {
  const std::string_view line = TrimAt(text);
  static constexpr std::array<std::string_view, 13> kPrefixes = {
      "RING",  "+CRING:", "+CREG:", "+CGREG:", "+CEREG:", "+C5GREG:", "+CMTI:",
      "+CMT:", "+CDSI:",  "+CUSD:", "+CIEV:",  "+CGEV:",  "^"};
  // The match is on the start of the line and, unlike the other readers here, minds case. The
  // entry "^" takes in any line that begins with that character.
  return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) { return line.starts_with(p); });
}

std::optional<std::string> ImsiOf(const std::vector<std::string>& lines) {
  for (const auto& text : lines) {
    std::string_view line = TrimAt(text);
    // The prefix goes before the quotes, so both can be present at once: +CIMI: "..." is reduced
    // to its digits.
    if (line.starts_with("+CIMI:")) line = TrimAt(line.substr(6));
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    if (AllDigits(line) && line.size() >= 5 && line.size() <= 15) return std::string(line);
  }
  return std::nullopt;
}

std::optional<OperatorAnswer> OperatorOf(std::string_view text) {
  const auto line = LineOfPrefix(text, {"+COPS"});
  if (!line || line->fields.empty()) return std::nullopt;
  const auto& f = line->fields;
  OperatorAnswer answer;
  const auto mode = SmallNumber(f[0], 4);
  if (!mode) return std::nullopt;
  answer.mode = *mode;
  // "+COPS: 0" ends here with mode 0, format absent and oper empty. A format without an operator,
  // two fields, is rejected on the next line.
  if (f.size() == 1) return answer;  // no operator selected
  if (f.size() < 3) return std::nullopt;
  answer.format = SmallNumber(f[1], 2);
  // An operator sent without quotes parses as a number, so both kinds are accepted: 2,23203 reads
  // like 2,"23203".
  if (!answer.format || (f[2].kind != AtField::Kind::Text && f[2].kind != AtField::Kind::Number)) {
    return std::nullopt;
  }
  answer.oper = f[2].Text();
  // An unreadable or out-of-range value leaves only `act` absent; the rest of the answer stands.
  if (f.size() >= 4) answer.act = SmallNumber(f[3], 13);
  return answer;
}

std::optional<std::string> OperatorCodeOf(const OperatorAnswer& answer) {
  if (answer.format != 2) return std::nullopt;
  const std::string_view code = TrimAt(answer.oper);
  // The length check keeps out anything but a three-digit country code with a two- or three-digit
  // network code.
  if (!AllDigits(code) || code.size() < 5 || code.size() > 6) return std::nullopt;
  return std::string(code);
}

std::optional<Registration> RegistrationOf(std::string_view text) {
  const auto line = LineOfPrefix(text, {"+CREG", "+CGREG", "+CEREG", "+C5GREG"});
  if (!line || line->fields.empty()) return std::nullopt;
  const auto& f = line->fields;
  Registration r;
  // The read command's answer starts with <n> then a numeric <stat>; the unsolicited
  // form starts with <stat>, followed by a location (quoted, or unquoted hex) if anything.
  r.solicited = f.size() >= 2 && SmallNumber(f[1], 10).has_value() && SmallNumber(f[0], 5).has_value();
  // Index of <stat>; the later fields are counted from it. "+CREG: 2,1" is solicited, so `at` is 1
  // and stat is 1; "+CREG: 5" has one field, so `at` is 0 and stat is 5.
  const std::size_t at = r.solicited ? 1 : 0;
  const auto stat = SmallNumber(f[at], 10);
  if (!stat) return std::nullopt;
  r.stat = *stat;
  if (f.size() > at + 1) r.lac = f[at + 1].Text();
  if (f.size() > at + 2) r.ci = f[at + 2].Text();
  if (f.size() > at + 3) r.act = SmallNumber(f[at + 3], 13);
  return r;
}

std::optional<Registration> SolicitedRegistrationOf(const std::vector<std::string>& lines) {
  // Counts down with the decrement inside the test, so the unsigned index stops at 0 without
  // wrapping and an empty list skips the loop.
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (auto r = RegistrationOf(lines[i]); r && r->solicited) return r;
  }
  return std::nullopt;
}

std::optional<SignalQuality> SignalOf(std::string_view text) {
  const auto line = LineOfPrefix(text, {"+CSQ"});
  if (!line || line->fields.size() < 2) return std::nullopt;
  // The limit is 99, not 31, so that "not known" is still a readable answer; SignalPercent turns
  // it into -1 later.
  const auto rssi = SmallNumber(line->fields[0], 99);
  const auto ber = SmallNumber(line->fields[1], 99);
  if (!rssi || !ber) return std::nullopt;
  return SignalQuality{*rssi, *ber};
}

int SignalPercent(int rssi) {
  if (rssi < 0 || rssi > 31) return -1;
  // Adding 15, half of 31, rounds instead of truncating: rssi 16 gives 1615 / 31 = 52, where 1600
  // / 31 would give 51. At 31 it is 3115 / 31 = 100, so the result never passes 100.
  return (rssi * 100 + 15) / 31;
}

std::optional<std::string> PinStateOf(std::string_view text) {
  const std::string_view line = TrimAt(text);
  if (!StartsWithNoCase(line, "+CPIN:")) return std::nullopt;
  std::string_view code = TrimAt(line.substr(6));
  // Trimmed again inside the quotes, so a padded code compares equal to a plain one; if nothing is
  // left the answer counts as unreadable.
  if (code.size() >= 2 && code.front() == '"' && code.back() == '"') code = TrimAt(code.substr(1, code.size() - 2));
  if (code.empty()) return std::nullopt;
  return std::string(code);
}

std::optional<std::string> LineWith(const std::vector<std::string>& lines, std::string_view prefix) {
  for (std::size_t i = lines.size(); i-- > 0;) {
    // The returned line is trimmed but keeps its prefix, ready for the readers above that expect
    // one.
    if (StartsWithNoCase(TrimAt(lines[i]), prefix)) return std::string(TrimAt(lines[i]));
  }
  return std::nullopt;
}

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a byte
  // above 127 can be.
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  // The length test must come first, because std::equal reads as many characters of `line` as
  // `prefix` has.
  return line.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), line.begin(), [&](char a, char b) { return upper(a) == upper(b); });
}

}  // namespace netconnect::backends
