// Adding and taking out the one pair of double quotation marks.
#include <gtest/gtest.h>
#include <netconnect/util/quotation_marks.h>

#include <ostream>
#include <string>

namespace {

// Checks adding and removing of the enclosing marks by a table, by direct calls and by a round
// trip. Removal acts only on text that both begins and ends with a mark, while adding wraps
// whatever it gets, so removing after adding must give back the original text.
struct TakeOutCase {
  std::string text;
  std::string expected;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const TakeOutCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TakeOutQuotes : public ::testing::TestWithParam<TakeOutCase> {};

TEST_P(TakeOutQuotes, RemovesOnlyOneEnclosingPair) {
  EXPECT_EQ(TakeOutDoubleQuotationMarks(GetParam().text), GetParam().expected);
}

// A mark at one end only leaves the text unchanged, and so does a space outside the marks. The
// last row gives the lengths 5 and 3 explicitly, because a bare literal would end at its zero
// byte.
INSTANTIATE_TEST_SUITE_P(Table, TakeOutQuotes,
                         ::testing::Values(TakeOutCase{"\"\"", ""}, TakeOutCase{"\"WLAN\"", "WLAN"},
                                           TakeOutCase{"\"WLAN", "\"WLAN"}, TakeOutCase{"WLAN\"", "WLAN\""},
                                           TakeOutCase{"\"a\"b\"", "a\"b"}, TakeOutCase{"\"\"x\"\"", "\"x\""},
                                           TakeOutCase{"", ""},
                                           TakeOutCase{"\"", ""},  // one mark alone: nothing between
                                           TakeOutCase{"WLAN", "WLAN"}, TakeOutCase{" \"x\" ", " \"x\" "},
                                           TakeOutCase{"'x'", "'x'"},
                                           TakeOutCase{std::string("\"a\0b\"", 5), std::string("a\0b", 3)}));

TEST(AddQuotes, WrapsWithoutLookingInside) {
  EXPECT_EQ(AddDoubleQuotationMarks(""), "\"\"");
  EXPECT_EQ(AddDoubleQuotationMarks("WLAN"), "\"WLAN\"");
  EXPECT_EQ(AddDoubleQuotationMarks("\"WLAN\""), "\"\"WLAN\"\"");
  EXPECT_EQ(AddDoubleQuotationMarks(AddDoubleQuotationMarks("x").c_str()), "\"\"x\"\"");
  EXPECT_EQ(AddDoubleQuotationMarks(nullptr), "\"\"");
}

TEST(QuotesRoundTrip, TakeOutUndoesAddForEveryText) {
  // The lone mark is the hard one: wrapping makes three marks of it, and removal must bring it
  // back to one, not to nothing.
  const char* texts[] = {"",     "\"",       "\"\"",         "WLAN",     "\"WLAN",         "WLAN\"",
                         "a\"b", " padded ", "\xE4\xF6\xFC", "'single'", R"(\"escaped\")", "tab\there"};
  for (const char* text : texts) {
    EXPECT_EQ(TakeOutDoubleQuotationMarks(AddDoubleQuotationMarks(text)), text) << text;
  }
}

}  // namespace
