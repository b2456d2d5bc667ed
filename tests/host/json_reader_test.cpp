// The strict JSON reader: where it says a problem is, for text that is not JSON (line
// and column) and for what comes after (the JSON Pointer), and that it keeps what it read.
#include "host/session/json_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

using netconnect::host::JsonInputError;
using netconnect::host::ReadJsonDocument;

// One rejected text: what names the case, text goes to the reader, and message must equal the
// whole exception text, including the doc.json name the test passes in.
struct BadJson {
  const char* what;
  // A std::string rather than a C string, so that a text can carry NUL bytes; the cases that hold
  // one use the s suffix, without which the text would stop at the first NUL.
  std::string text;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadJson; failures then show the case name instead of raw bytes.
void PrintTo(const BadJson& c, std::ostream* os) { *os << c.what; }

class BadJsonDocument : public ::testing::TestWithParam<BadJson> {};

TEST_P(BadJsonDocument, SaysWhere) {
  try {
    ReadJsonDocument(GetParam().text, "doc.json");
    // Without this line a text that is wrongly accepted would skip the catch block and the test
    // would pass.
    ADD_FAILURE() << "accepted";
  } catch (const JsonInputError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Positions count from 1, pointer indexes from 0. In the second line of the syntax case, the brace
// that breaks off "tru" is the 11th character, hence 2:11. An escaped NUL is placed at its
// backslash. In pointers "/" becomes ~1 and "~" becomes ~0, while the quoted key stays as written.
// The last case has its NUL at column 8, yet the error at column 6 is the one reported.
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
                "literal"},
        // A NUL byte is no end of the text, wherever it is.
        BadJson{"nul_after_the_document", "{\"name\":\"x\"}\0{\"bogus\":["s,
                "doc.json:1:13: a NUL byte is not allowed in the text"},
        BadJson{"nul_between_values", "{\"a\":1,\n \0\"b\":2}"s, "doc.json:2:2: a NUL byte is not allowed in the text"},
        BadJson{"nul_after_a_number", "[12\0]"s, "doc.json:1:4: a NUL byte is not allowed in the text"},
        BadJson{"nul_inside_a_string", "{\"a\":\"x\0y\"}"s, "doc.json:1:8: a NUL byte is not allowed in the text"},
        BadJson{"escaped_nul_in_a_string", R"({"a":"ok","b":"a\u0000b"})",
                R"(doc.json:1:17: \u0000 is not allowed in a string)"},
        BadJson{"escaped_nul_in_a_key", R"({"\\":1,"k\u0000":1})",
                R"(doc.json:1:11: \u0000 is not allowed in a string)"},
        BadJson{"an_earlier_syntax_error_comes_first", "{\"a\" 1}\0"s,
                "doc.json:1:6: syntax error while parsing object separator - unexpected number literal; expected "
                "':'"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(JsonReader, KeepsWhatItReadWithTheOrderOfArrays) {
  // The three leading bytes are a UTF-8 byte order mark, which must not count as a syntax error;
  // the last number is the largest unsigned 64-bit value.
  const auto document = ReadJsonDocument(
      "\xEF\xBB\xBF"
      R"({"b":[3,{"c":null}],"a":"x","n":-1,"u":18446744073709551615})",
      "doc.json");
  // Objects compare equal whatever the order of their keys, so "a" and "b" may swap here, but
  // array elements must match in place.
  EXPECT_EQ(document, nlohmann::json::parse(R"({"a":"x","b":[3,{"c":null}],"n":-1,"u":18446744073709551615})"));
}

TEST(JsonReader, AnEscapedBackslashBeforeU0000IsText) {
  const auto document = ReadJsonDocument(R"({"a":"\\u0000"})", "doc.json");
  EXPECT_EQ(document["a"].get<std::string>(), "\\u0000");
}

}  // namespace
