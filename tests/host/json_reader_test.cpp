// The strict JSON reader: where it says a problem is, for text that is not JSON (line
// and column) and for what comes after (the JSON Pointer), and that it keeps what it read.
#include "host/json_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using netconnect::host::JsonInputError;
using netconnect::host::ReadJsonDocument;

struct BadJson {
  const char* what;
  std::string text;
  std::string message;
};

void PrintTo(const BadJson& c, std::ostream* os) { *os << c.what; }

class BadJsonDocument : public ::testing::TestWithParam<BadJson> {};

TEST_P(BadJsonDocument, SaysWhere) {
  try {
    ReadJsonDocument(GetParam().text, "doc.json");
    ADD_FAILURE() << "accepted";
  } catch (const JsonInputError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadJsonDocument,
    ::testing::Values(
        BadJson{"duplicate_at_top", R"({"a":1,"a":2})", R"(doc.json: at /a: key "a" is given twice)"},
        BadJson{"duplicate_in_the_second_element", R"({"l":[{"k":1},{"k":1,"k":2}]})",
                R"(doc.json: at /l/1/k: key "k" is given twice)"},
        BadJson{"same_key_in_two_objects_is_fine_but_not_twice_in_one",
                R"({"x":{"k":1},"y":{"k":1,"z":{"k":0},"k":3}})", R"(doc.json: at /y/k: key "k" is given twice)"},
        BadJson{"pointer_tokens_escaped", R"({"a/b":{"~":1,"~":1}})",
                R"(doc.json: at /a~1b/~0: key "~" is given twice)"},
        BadJson{"number_too_large", R"({"l":[1,2,1e999]})", "doc.json: at /l/2: number overflow parsing '1e999'"},
        BadJson{"syntax_by_line_and_column", "{\n  \"a\": tru}",
                "doc.json:2:11: syntax error while parsing value - invalid literal; last read: '\"a\": tru}'"},
        BadJson{"empty_text", "",
                "doc.json:1:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
                "literal"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(JsonReader, KeepsWhatItReadWithTheOrderOfArrays) {
  const auto document = ReadJsonDocument(
      "\xEF\xBB\xBF"
      R"({"b":[3,{"c":null}],"a":"x","n":-1,"u":18446744073709551615})",
      "doc.json");
  EXPECT_EQ(document, nlohmann::json::parse(R"({"a":"x","b":[3,{"c":null}],"n":-1,"u":18446744073709551615})"));
}

}  // namespace
