#pragma once
// One small reader per AT answer this plugin uses (3GPP TS 27.007), each taking the
// line(s) as the modem sent them: quoted or unquoted, with or without the optional
// fields, odd spacing, and ignoring what it does not know. None throws; an answer it
// cannot read gives nullopt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netconnect::backends {

// The final result code that ends a command.
struct FinalResult {
  enum class Kind { Ok, Connect, Error, CmeError, CmsError, NoCarrier, Busy, NoAnswer, NoDialtone, NotSupported };
  Kind kind = Kind::Error;
  int code = -1;     // the number of +CME/+CMS ERROR: N; -1 when none or given as text
  std::string text;  // the line itself ("CONNECT 150000000", "+CME ERROR: SIM not inserted")
  bool Ok() const { return kind == Kind::Ok; }
  // Codes that end only a dial (or answer): before any other command's final code they
  // are a call's end or progress, not that command's answer.
  bool DialOnly() const {
    return kind == Kind::Connect || kind == Kind::NoCarrier || kind == Kind::Busy || kind == Kind::NoAnswer ||
           kind == Kind::NoDialtone;
  }
};
// Verbose codes in any case, "+CME ERROR" with or without a colon and a number, and the
// digits of ATV0 (0 OK, 1 CONNECT, 3 NO CARRIER, 4 ERROR, 6 NO DIALTONE, 7 BUSY, 8 NO ANSWER).
std::optional<FinalResult> FinalResultOf(std::string_view line);

// Unsolicited result codes that may come between a command and its answer.
bool IsUnsolicited(std::string_view line);
// Whether `line` begins with `prefix`, letters compared without case.
bool StartsWithNoCase(std::string_view line, std::string_view prefix);

// AT+CIMI: the first line of 5 to 15 digits, also as "+CIMI: ..." or quoted.
std::optional<std::string> ImsiOf(const std::vector<std::string>& lines);

// AT+COPS?: +COPS: <mode>[,<format>,<oper>[,<AcT>]]
struct OperatorAnswer {
  int mode = 0;
  std::optional<int> format;  // 0 long name, 1 short name, 2 numeric
  std::string oper;
  std::optional<int> act;
};
std::optional<OperatorAnswer> OperatorOf(std::string_view line);
// The numeric code ("23203", "310260") of a format-2 answer; nullopt for any other.
std::optional<std::string> OperatorCodeOf(const OperatorAnswer& answer);

// +CREG / +CGREG / +CEREG / +C5GREG, both the answer to the read command
// (<n>,<stat>[,<lac>,<ci>[,<AcT>]]) and the unsolicited form (<stat>[,<lac>,<ci>[,<AcT>]]).
struct Registration {
  bool solicited = false;
  int stat = 4;  // 0 not registered, 1 home, 2 searching, 3 denied, 4 unknown, 5 roaming, ...
  std::string lac, ci;
  std::optional<int> act;
  bool Home() const { return stat == 1 || stat == 6 || stat == 9; }
  bool Roaming() const { return stat == 5 || stat == 7 || stat == 10; }
  bool Registered() const { return Home() || Roaming(); }
};
std::optional<Registration> RegistrationOf(std::string_view line);
// The last answer to the read command among the lines (unsolicited ones skipped): the
// answer comes right before the final code, a code of the same form before it is older.
std::optional<Registration> SolicitedRegistrationOf(const std::vector<std::string>& lines);

// AT+CSQ: +CSQ: <rssi>,<ber>; 99 is "not known".
struct SignalQuality {
  int rssi = 99;
  int ber = 99;
};
std::optional<SignalQuality> SignalOf(std::string_view line);
// rssi 0..31 as 0..100 percent (rounded); 99 and anything out of range: -1, unknown.
int SignalPercent(int rssi);

// AT+CPIN?: the code after "+CPIN:", unquoted and trimmed ("READY", "SIM PIN", ...).
std::optional<std::string> PinStateOf(std::string_view line);

// The last line among `lines` that begins with `prefix` ("+COPS:"), in any case: an
// unsolicited code of the same prefix can come before the answer, never after its final code.
std::optional<std::string> LineWith(const std::vector<std::string>& lines, std::string_view prefix);

}  // namespace netconnect::backends
