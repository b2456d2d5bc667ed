// The AT answer readers on tables of answers as modems send them: quoted and unquoted,
// optional fields present or not, odd spacing, vendor noise.
#include "backends/modem/at_answers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "backends/modem/at_fields.h"
#include "tests/backends/case_label.h"

namespace netconnect::test {
namespace {

using namespace netconnect::backends;
using Kind = FinalResult::Kind;

// Runs lines of modem text through the answer readers and compares the parsed result with a table
// row. A case struct holds the input, the expected values and a label; a parameterised test runs
// once per row, and CaseLabel supplies the test names. Most bodies first check whether the line
// was accepted at all and stop there for a refused one, so the defaults in a refused row are not
// compared. The plain tests and the last table go one level lower, to ReadAtLine, which splits a
// line into typed fields. In this first struct, code -1 means that no usable number was given.
struct FinalCase {
  const char* label;
  const char* line;
  std::optional<Kind> kind;  // nullopt: not a final result code
  int code = -1;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const FinalCase& c, std::ostream* os) { *os << c.label; }

class FinalResults : public ::testing::TestWithParam<FinalCase> {};

// The ASSERT leaves the body on a mismatch, so *c.kind below is read only when both sides hold a
// value. The code is compared for plain results too: a row such as OK, which gives none, demands
// -1.
TEST_P(FinalResults, AreToldFromEverythingElse) {
  const auto& c = GetParam();
  const auto result = FinalResultOf(c.line);
  ASSERT_EQ(result.has_value(), c.kind.has_value()) << c.line;
  if (!result) return;
  EXPECT_EQ(result->kind, *c.kind);
  EXPECT_EQ(result->code, c.code);
}

// Words must match whole: OKAY, CONNECTED and +CME ERRORS are not final, while CONNECT followed by
// a speed is. Case and surrounding blanks do not matter. An error whose code is verbose or too
// large, such as 99999999999, is still a CmeError, with code -1, so a command waiting for its end
// is not left waiting. A numeric result is a single digit: 0 is Ok and 2 is not final, and 10 is
// not taken for a 1 with something after it.
INSTANTIATE_TEST_SUITE_P(
    Table, FinalResults,
    ::testing::Values(
        FinalCase{"ok", "OK", Kind::Ok}, FinalCase{"ok_blanks", "  OK\r", Kind::Ok},
        FinalCase{"error", "ERROR", Kind::Error}, FinalCase{"cme_numeric", "+CME ERROR: 10", Kind::CmeError, 10},
        FinalCase{"cme_no_blank", "+CME ERROR:30", Kind::CmeError, 30},
        FinalCase{"cme_verbose", "+CME ERROR: SIM not inserted", Kind::CmeError, -1},
        FinalCase{"cms", "+CMS ERROR: 500", Kind::CmsError, 500},
        FinalCase{"no_carrier", "NO CARRIER", Kind::NoCarrier}, FinalCase{"busy", "BUSY", Kind::Busy},
        FinalCase{"no_answer", "NO ANSWER", Kind::NoAnswer}, FinalCase{"no_dialtone", "NO DIALTONE", Kind::NoDialtone},
        FinalCase{"no_dial_tone", "NO DIAL TONE", Kind::NoDialtone}, FinalCase{"connect", "CONNECT", Kind::Connect},
        FinalCase{"connect_speed", "CONNECT 150000000", Kind::Connect},
        FinalCase{"okay_is_not_ok", "OKAY", std::nullopt},
        FinalCase{"connected_is_not_connect", "CONNECTED", std::nullopt},
        FinalCase{"registration", "+CREG: 0,1", std::nullopt}, FinalCase{"ring", "RING", std::nullopt},
        FinalCase{"empty", "", std::nullopt}, FinalCase{"cme_huge_code", "+CME ERROR: 99999999999", Kind::CmeError, -1},
        FinalCase{"cme_without_colon", "+CME ERROR", Kind::CmeError, -1},
        FinalCase{"cme_number_without_colon", "+CME ERROR 10", Kind::CmeError, 10},
        FinalCase{"cme_lower_case", "+cme error: 3", Kind::CmeError, 3},
        FinalCase{"cme_run_on_is_not_cme", "+CME ERRORS: 3", std::nullopt},
        FinalCase{"not_supported", "COMMAND NOT SUPPORT", Kind::NotSupported},
        FinalCase{"ok_lower_case", "ok", Kind::Ok}, FinalCase{"no_carrier_mixed_case", "No Carrier", Kind::NoCarrier},
        FinalCase{"connect_lower_case", "connect 9600", Kind::Connect}, FinalCase{"numeric_ok", "0", Kind::Ok},
        FinalCase{"numeric_connect", "1", Kind::Connect}, FinalCase{"numeric_ring_is_not_final", "2", std::nullopt},
        FinalCase{"numeric_no_carrier", "3", Kind::NoCarrier}, FinalCase{"numeric_error", "4", Kind::Error},
        FinalCase{"numeric_no_dialtone", "6", Kind::NoDialtone}, FinalCase{"numeric_busy", "7", Kind::Busy},
        FinalCase{"numeric_no_answer", "8", Kind::NoAnswer}, FinalCase{"two_digits_are_no_code", "10", std::nullopt}),
    CaseLabel{});

struct ImsiCase {
  const char* label;
  std::vector<std::string> lines;
  std::optional<std::string> imsi;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const ImsiCase& c, std::ostream* os) { *os << c.label; }

class Imsis : public ::testing::TestWithParam<ImsiCase> {};

// The reader gets the whole list of lines, because other output of the modem can precede the
// number.
TEST_P(Imsis, AreTheFirstLineOfDigits) { EXPECT_EQ(ImsiOf(GetParam().lines), GetParam().imsi); }

// The accepted rows have 15 digits once prefix, quotes and blanks are gone; 4 and 16 digits are
// refused. The row with letters also has 15 characters, so it is the A that refuses it and not the
// length. In after_vendor_noise the first line does not qualify and the search goes on to the
// second.
INSTANTIATE_TEST_SUITE_P(
    Table, Imsis,
    ::testing::Values(ImsiCase{"bare", {"232030123456789"}, "232030123456789"},
                      ImsiCase{"prefixed", {"+CIMI: 232030123456789"}, "232030123456789"},
                      ImsiCase{"quoted", {"\"262011234567890\""}, "262011234567890"},
                      ImsiCase{"blanks", {"  310260000000000  "}, "310260000000000"},
                      ImsiCase{"after_vendor_noise", {"^BOOT:1,0,0", "262011234567890"}, "262011234567890"},
                      ImsiCase{"too_long", {"1234567890123456"}, std::nullopt},
                      ImsiCase{"too_short", {"1234"}, std::nullopt},
                      ImsiCase{"letters", {"23203A123456789"}, std::nullopt}, ImsiCase{"none", {}, std::nullopt}),
    CaseLabel{});

// Format and act are optional because 0 is a real value: format 0 comes with the long name, while
// an absent format means the line ended after the mode. A row that leaves out code expects
// OperatorCodeOf to return nothing.
struct OperatorCase {
  const char* label;
  const char* line;
  bool read;
  int mode = 0;
  std::optional<int> format = {};
  std::string oper = {};
  std::optional<int> act = {};
  std::optional<std::string> code = {};
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.label; }

class Operators : public ::testing::TestWithParam<OperatorCase> {};

// OperatorCodeOf works on the parsed answer and not on the line, so it is checked last, after the
// fields it could draw on.
TEST_P(Operators, ReadModeFormatNameAndTechnology) {
  const auto& c = GetParam();
  const auto answer = OperatorOf(c.line);
  ASSERT_EQ(answer.has_value(), c.read) << c.line;
  if (!answer) return;
  EXPECT_EQ(answer->mode, c.mode);
  EXPECT_EQ(answer->format, c.format);
  EXPECT_EQ(answer->oper, c.oper);
  EXPECT_EQ(answer->act, c.act);
  EXPECT_EQ(OperatorCodeOf(*answer), c.code);
}

// A code needs format 2 and five or six digits. 23203 and 310260 qualify; 2320 is still read as
// the operator text but gives no code, and neither does a name in format 0. The comma in
// "Vodafone, UK" is inside quotes and must not split the field, or act would be read from the
// wrong place. Mode 9 refuses the whole line.
INSTANTIATE_TEST_SUITE_P(
    Table, Operators,
    ::testing::Values(OperatorCase{"numeric", "+COPS: 0,2,\"23203\",7", true, 0, 2, "23203", 7, "23203"},
                      OperatorCase{"long_name", "+COPS: 0,0,\"Magenta\",2", true, 0, 0, "Magenta", 2},
                      OperatorCase{"no_operator", "+COPS: 0", true, 0},
                      OperatorCase{"six_digits_no_act", "+COPS: 1,2,\"310260\"", true, 1, 2, "310260", {}, "310260"},
                      OperatorCase{"unquoted_no_blanks", "+COPS:0,2,23207,7", true, 0, 2, "23207", 7, "23207"},
                      OperatorCase{"comma_in_name", "+COPS: 0,0,\"Vodafone, UK\",7", true, 0, 0, "Vodafone, UK", 7},
                      OperatorCase{"odd_spacing", "+COPS:  0 , 2 , \"26201\" , 7 ", true, 0, 2, "26201", 7, "26201"},
                      OperatorCase{"code_too_short", "+COPS: 0,2,\"2320\",7", true, 0, 2, "2320", 7},
                      OperatorCase{"mode_out_of_range", "+COPS: 9,2,\"23203\"", false},
                      OperatorCase{"empty_fields", "+COPS: ,,", false},
                      OperatorCase{"other_prefix", "+CREG: 0,2,\"23203\"", false}),
    CaseLabel{});

// The location fields stay text, because they are hexadecimal and their leading zeros count: 00C3
// must come back as 00C3. They are empty when the line has none, while act is then nullopt.
struct RegistrationCase {
  const char* label;
  const char* line;
  bool read;
  bool solicited = false;
  int stat = 0;
  std::string lac = {}, ci = {};
  std::optional<int> act = {};
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.label; }

class Registrations : public ::testing::TestWithParam<RegistrationCase> {};

// The two forms differ in what follows the first number. In +CREG: 2,5,"00C3",... a second number
// follows, so 2 is the reporting mode and 5 the state. In +CREG: 5,"00C3","A13B" a quoted text
// follows, so 5 is already the state. Mixing them up would report the mode as the registration
// state.
TEST_P(Registrations, ReadBothTheAnswerAndTheUnsolicitedForm) {
  const auto& c = GetParam();
  const auto r = RegistrationOf(c.line);
  ASSERT_EQ(r.has_value(), c.read) << c.line;
  if (!r) return;
  EXPECT_EQ(r->solicited, c.solicited);
  EXPECT_EQ(r->stat, c.stat);
  EXPECT_EQ(r->lac, c.lac);
  EXPECT_EQ(r->ci, c.ci);
  EXPECT_EQ(r->act, c.act);
}

// The unquoted row shows that quotes are not required for the location: 2,1,00C3,0000A13B still
// reads as mode, state, area and cell. Fields after act, as in lte_psm_fields, do not disturb the
// reading. A lone 12 is refused as a state.
INSTANTIATE_TEST_SUITE_P(
    Table, Registrations,
    ::testing::Values(
        RegistrationCase{"home", "+CREG: 0,1", true, true, 1},
        RegistrationCase{"roaming_location", "+CREG: 2,5,\"00C3\",\"0000A13B\",2", true, true, 5, "00C3", "0000A13B",
                         2},
        RegistrationCase{"lte_location", "+CEREG: 2,1,\"1A2B\",\"01A2B3C4\",7", true, true, 1, "1A2B", "01A2B3C4", 7},
        RegistrationCase{"lte_psm_fields", "+CEREG: 4,1,\"1A2B\",\"01A2B3C4\",7,,,\"00000001\",\"00111000\"", true,
                         true, 1, "1A2B", "01A2B3C4", 7},
        RegistrationCase{"urc_stat_only", "+CREG: 1", true, false, 1},
        RegistrationCase{"urc_location", "+CREG: 5,\"00C3\",\"A13B\"", true, false, 5, "00C3", "A13B"},
        RegistrationCase{"odd_spacing", "+CREG:  0 , 2 ", true, true, 2},
        RegistrationCase{"packet_denied", "+CGREG: 0,3", true, true, 3},
        RegistrationCase{"unquoted_hex", "+CREG: 2,1,00C3,0000A13B", true, true, 1, "00C3", "0000A13B"},
        RegistrationCase{"stat_out_of_range", "+CREG: 12", false}, RegistrationCase{"not_a_number", "+CREG: x", false},
        RegistrationCase{"other_prefix", "+COPS: 0,1", false}),
    CaseLabel{});

// Both lines would be accepted by RegistrationOf, with states 1 and 5. Taking the first would give
// 1 and lose the roaming state, so the solicited form wins wherever it stands. With no such line
// the result is empty, although +CREG: 1 alone is a readable report.
TEST(Registrations, TheAnswerIsTakenOverAnUnsolicitedLineBeforeIt) {
  const auto r = SolicitedRegistrationOf({R"(+CREG: 1,"00C3","A13B")", R"(+CREG: 2,5,"00C3","A13B")"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->stat, 5);
  EXPECT_TRUE(r->Roaming());
  EXPECT_FALSE(SolicitedRegistrationOf({"+CREG: 1"}));
}

// The defaults are the unknown values: rssi 99 and percent -1.
struct SignalCase {
  const char* label;
  const char* line;
  bool read;
  int rssi = 99;
  int percent = -1;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class Signals : public ::testing::TestWithParam<SignalCase> {};

// The percentage is computed from the parsed rssi and not from the expected one, so the row checks
// both steps as a chain.
TEST_P(Signals, MapRssiToPercentWith99Unknown) {
  const auto& c = GetParam();
  const auto s = SignalOf(c.line);
  ASSERT_EQ(s.has_value(), c.read) << c.line;
  if (!s) return;
  EXPECT_EQ(s->rssi, c.rssi);
  EXPECT_EQ(SignalPercent(s->rssi), c.percent);
}

// The scale runs from 0 to 31: 21 * 100 / 31 is 67.7 and must come out as 68, so the result is
// rounded and not cut off. 32 is read as a number but has no percentage. 100 and a line with one
// field are refused already at reading.
INSTANTIATE_TEST_SUITE_P(Table, Signals,
                         ::testing::Values(SignalCase{"middle", "+CSQ: 21,99", true, 21, 68},
                                           SignalCase{"unknown", "+CSQ: 99,99", true, 99, -1},
                                           SignalCase{"strongest", "+CSQ:31,0", true, 31, 100},
                                           SignalCase{"weakest", "+CSQ: 0,7", true, 0, 0},
                                           SignalCase{"out_of_range", "+CSQ: 32,99", true, 32, -1},
                                           SignalCase{"one_field", "+CSQ: 21", false},
                                           SignalCase{"too_big", "+CSQ: 100,0", false}),
                         CaseLabel{});

struct PinCase {
  const char* label;
  const char* line;
  std::optional<std::string> state;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.label; }

class PinStates : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinStates, AreTheCodeAfterThePrefix) { EXPECT_EQ(PinStateOf(GetParam().line), GetParam().state); }

// The state keeps its inner blank, so SIM PIN is one value and not two words. Nothing after the
// prefix gives nullopt and not an empty state, and +CPINX does not pass for +CPIN.
INSTANTIATE_TEST_SUITE_P(
    Table, PinStates,
    ::testing::Values(PinCase{"ready", "+CPIN: READY", "READY"}, PinCase{"pin", "+CPIN: SIM PIN", "SIM PIN"},
                      PinCase{"puk", "+CPIN: SIM PUK", "SIM PUK"}, PinCase{"quoted", "+CPIN: \"READY\"", "READY"},
                      PinCase{"no_blank", "+CPIN:READY", "READY"}, PinCase{"empty", "+CPIN: ", std::nullopt},
                      PinCase{"other", "+CPINX: READY", std::nullopt}),
    CaseLabel{});

// A single number in parentheses is a range with equal ends, so (5) gives 5 and 5. A comma inside
// parentheses does not split: the +CSQ line has two fields and not four. Since (0-31,99) is a list
// and not one range, it stays a Word and Range() returns nothing.
TEST(AtFields, RangesAreReadAsRangesAndListsStayWords) {
  const auto line = ReadAtLine("+CREG: (0-2)");
  ASSERT_TRUE(line);
  ASSERT_EQ(line->fields.size(), 1u);
  EXPECT_EQ(line->fields[0].Range(), std::make_pair(0, 2));
  const auto single = ReadAtLine("+CEREG: (5)");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->fields[0].Range(), std::make_pair(5, 5));
  const auto lists = ReadAtLine("+CSQ: (0-31,99),(0-7,99)");
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->fields.size(), 2u);
  EXPECT_EQ(lists->fields[0].kind, AtField::Kind::Word);
  EXPECT_FALSE(lists->fields[0].Range());
}

// 4294967295 is the largest 32-bit value, so the next number has no Number() and does not wrap to
// 0. An overlong line is refused whole, not cut, since a shortened number would read as a
// different one.
TEST(AtFields, NumbersBeyond32BitsAndOverlongLinesAreRefused) {
  const auto line = ReadAtLine("+X: 4294967295,4294967296,01");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->fields[0].Number(), 4294967295u);
  EXPECT_FALSE(line->fields[1].Number());
  EXPECT_EQ(line->fields[2].Number(), 1u);
  EXPECT_FALSE(ReadAtLine("+X: " + std::string(2000, '1')));
  // The quote never closes, so the comma stays part of the text and the line has one field.
  EXPECT_EQ(ReadAtLine("+X: \"unterminated, quote")->fields.size(), 1u);
}

// One field as each reader answers it: the number, the text and the bounds, or none.
struct FieldCase {
  const char* label;
  // A std::string and not a character pointer, because one row holds a NUL byte at which a
  // pointer's text would end.
  std::string field;
  AtField::Kind kind;
  std::optional<std::uint32_t> number;
  std::string text;
  std::optional<std::pair<std::int32_t, std::int32_t>> range;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FieldCase.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

class Fields : public ::testing::TestWithParam<FieldCase> {};

// The field is put after a prefix and read as a line, and the size check proves that it was
// neither split nor dropped, even when empty. Number, Text and Range are then asked whatever the
// kind is, so a field of one kind must also answer none to the readers of another.
TEST_P(Fields, AreReadAsTheirKindAndNothingElse) {
  const FieldCase& c = GetParam();
  const auto line = ReadAtLine("+X: " + c.field);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->fields.size(), 1u);
  const AtField& field = line->fields[0];
  EXPECT_EQ(field.kind, c.kind);
  EXPECT_EQ(field.Number(), c.number);
  EXPECT_EQ(field.Text(), c.text);
  EXPECT_EQ(field.Range(), c.range);
}

using Bounds = std::pair<std::int32_t, std::int32_t>;
using FieldKind = AtField::Kind;

// The kind follows the form and the number follows the value: 4294967296 is of kind Number but
// yields none, while 00000000042 has eleven digits and yields 42. Quoted digits are text. Range
// bounds have at most nine digits, so they fit a signed 32-bit integer; a tenth makes the field a
// Word. (9-2) keeps its order, so callers cannot assume that the first bound is the smaller.
// QuotedNul passes its length of 7 because the literal alone would end at the NUL; its text stops
// there, at ab.
INSTANTIATE_TEST_SUITE_P(
    Table, Fields,
    ::testing::Values(
        FieldCase{"Zero", "0", FieldKind::Number, 0u, "0", std::nullopt},
        FieldCase{"LeadingZeros", "007", FieldKind::Number, 7u, "007", std::nullopt},
        FieldCase{"ElevenDigitsThatFit", "00000000042", FieldKind::Number, 42u, "00000000042", std::nullopt},
        FieldCase{"Largest32Bit", "4294967295", FieldKind::Number, 4294967295u, "4294967295", std::nullopt},
        FieldCase{"OnePast32Bits", "4294967296", FieldKind::Number, std::nullopt, "4294967296", std::nullopt},
        FieldCase{"Past64Bits", "18446744073709551616", FieldKind::Number, std::nullopt, "18446744073709551616",
                  std::nullopt},
        FieldCase{"Signed", "-1", FieldKind::Word, std::nullopt, "-1", std::nullopt},
        FieldCase{"QuotedDigits", "\"262\"", FieldKind::Text, std::nullopt, "262", std::nullopt},
        FieldCase{"QuotedEmpty", "\"\"", FieldKind::Text, std::nullopt, "", std::nullopt},
        FieldCase{"QuotedComma", "\"a, b\"", FieldKind::Text, std::nullopt, "a, b", std::nullopt},
        FieldCase{"QuotedNul", std::string("\"ab\0cd\"", 7), FieldKind::Text, std::nullopt, "ab", std::nullopt},
        FieldCase{"Range", "(0-31)", FieldKind::Range, std::nullopt, "(0-31)", Bounds{0, 31}},
        FieldCase{"RangeOfOne", "(5)", FieldKind::Range, std::nullopt, "(5)", Bounds{5, 5}},
        FieldCase{"RangeDownward", "(9-2)", FieldKind::Range, std::nullopt, "(9-2)", Bounds{9, 2}},
        FieldCase{"RangeWidest", "(999999999-999999999)", FieldKind::Range, std::nullopt, "(999999999-999999999)",
                  Bounds{999999999, 999999999}},
        FieldCase{"RangeTenDigits", "(0-1000000000)", FieldKind::Word, std::nullopt, "(0-1000000000)", std::nullopt},
        FieldCase{"RangeOpen", "(3-)", FieldKind::Word, std::nullopt, "(3-)", std::nullopt},
        FieldCase{"RangeSigned", "(-3)", FieldKind::Word, std::nullopt, "(-3)", std::nullopt},
        FieldCase{"UnquotedHex", "00C3", FieldKind::Word, std::nullopt, "00C3", std::nullopt},
        FieldCase{"Empty", "", FieldKind::Empty, std::nullopt, "", std::nullopt}),
    CaseLabel{});

}  // namespace
}  // namespace netconnect::test
