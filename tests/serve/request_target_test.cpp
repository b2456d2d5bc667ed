// The request target: its path as sent, its query decoded as forms encode it, and
// anything but a path from the root refused.
#include "host/serve/request_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using netconnect::host::serve::HttpFields;
using netconnect::host::serve::ParseRequestTarget;

// One target and what parsing it should give. For a refused row path is nullopt, and query is left
// empty because the test never reaches it.
struct Target {
  const char* name;
  std::string text;
  std::optional<std::string> path;  // nullopt: refused
  HttpFields query = {};
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.text; }

// In EscapesAndPlus a bare + becomes a space while %2b becomes a literal +, so a plus made by an
// escape must not be turned into a space afterwards. Escapes in the path stay: /api/%73tatus does
// not become /api/status.
const Target kTargets[] = {
    {"PathOnly", "/api/status", "/api/status"},
    {"Query", "/api/status?via=handles", "/api/status", {{"via", "handles"}}},
    {"QueryInOrder", "/?b=2&a=1&b=3", "/", {{"b", "2"}, {"a", "1"}, {"b", "3"}}},
    {"EscapesAndPlus", "/?name=Office+WLAN%21%2b", "/", {{"name", "Office WLAN!+"}}},
    {"EscapedName", "/?%74oken=x", "/", {{"token", "x"}}},
    {"NameWithoutValue", "/?check", "/", {{"check", ""}}},
    {"EmptyPairsSkipped", "/?&&a=1&", "/", {{"a", "1"}}},
    {"EscapeInThePathKeptAsSent", "/api/%73tatus", "/api/%73tatus"},
    {"EscapeCutShort", "/?a=%4", std::nullopt},
    {"EscapeNotHex", "/?a=%zz", std::nullopt},
    {"FullUrl", "http://127.0.0.1:8080/api/status", std::nullopt},
    {"Asterisk", "*", std::nullopt},
    {"Empty", "", std::nullopt},
};

class RequestTarget : public ::testing::TestWithParam<Target> {};

TEST_P(RequestTarget, IsSplitAndDecodedOrRefused) {
  const auto parsed = ParseRequestTarget(GetParam().text);
  // Has to be an ASSERT: it ends the test on a mismatch, so past the next line both optionals hold
  // a value and can be dereferenced.
  ASSERT_EQ(parsed.has_value(), GetParam().path.has_value());
  // Both are empty here, so the refusal was the expected result.
  if (!parsed) return;
  EXPECT_EQ(parsed->path, *GetParam().path);
  EXPECT_EQ(parsed->query, GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(Serve, RequestTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
