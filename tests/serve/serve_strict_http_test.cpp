// serve reads HTTP strictly: a head two readers could take differently is refused whole,
// the media type and the token's scheme are compared as HTTP compares them, its own
// address is recognised in any spelling, and the head and body are bounded in size.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/serve/raw_http.h"
#include "tests/serve/serve_fixture.h"

namespace {

using netconnect::test::ConnectCalls;
using netconnect::test::RawConnection;
using netconnect::test::ServeUnderTest;

// One row of the table: a request in parts and the status it must get. The parts stay templates
// because the port and token are known only once the test has started its server.
struct Exchange {
  const char* name;
  // Lines of the head after the request line and Host, each ending in \r\n; {TOKEN},
  // {AUTHORITY} and {PORT} are filled in. The request line and body follow.
  std::string requestLine;
  // The test adds the blank line that ends the head, so a row must not bring its own: an early one
  // would turn the remaining fields into body.
  std::string fields;
  // Sent as it stands. Nothing works out its length, so the row's own fields must frame it,
  // rightly or wrongly as the case demands.
  std::string body;
  int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Exchange; a failure then shows the row's name.
void PrintTo(const Exchange& e, std::ostream* os) { *os << e.name; }

// Replaces every occurrence, searching again from the start each time, so `value` must not contain
// `key` or the loop would never end. Text without the key comes back unchanged.
std::string Fill(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

// The test also compares a row's request line with this string to tell whether a connect should
// have run.
const std::string kConnect = "POST /api/connect HTTP/1.1";
const std::string kAllowed =
    "Host: {AUTHORITY}\r\nAuthorization: Bearer {TOKEN}\r\nOrigin: http://{AUTHORITY}\r\nConnection: close\r\n";
const std::string kJson = "Content-Type: application/json\r\n";
const std::string kWlan = R"({"type":"wlan"})";  // 15 bytes
const std::string kLength = "Content-Length: 15\r\n";
// The chunk size is hexadecimal: f is the 15 bytes of kWlan, and the chunk of size 0 ends the
// body. A change to kWlan must be carried into this and kLength.
const std::string kChunkedWlan = "f\r\n" + kWlan + "\r\n0\r\n\r\n";
// Header lines that make a head of about `bytes` in all.
std::string Filler(std::size_t bytes) {
  std::string lines;
  // Whole lines are added until the size is reached, so the result overshoots by less than one
  // line: 15 * 1024 = 15360 asked gives 136 lines, 15394 bytes. The number keeps each name
  // distinct, so no row repeats a field by accident.
  for (std::size_t i = 0; lines.size() < bytes; ++i)
    lines += "X-Fill-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
  return lines;
}

// The first row is accepted, so a refusal in a row built from the same parts comes from what that
// row changes. TwoDifferentContentLengths pads its body to 16 bytes, so either length could be
// believed. BodyAnnouncedOverItsLimit sends no body at all: the refusal has to come from the
// announced length. The chunk of 0x1400 is 5120 bytes. The strings above must stay defined before
// this table, as it copies them during initialisation in order of definition.
const Exchange kExchanges[] = {
    {"AcceptedAsTheMeasure", kConnect, kAllowed + kJson + kLength, kWlan, 200},
    {"DuplicateHost", kConnect, kAllowed + "Host: {AUTHORITY}\r\n" + kJson + kLength, kWlan, 400},
    {"NoHost", kConnect, "Authorization: Bearer {TOKEN}\r\nOrigin: http://{AUTHORITY}\r\n" + kJson + kLength, kWlan,
     400},
    {"ContentLengthWithText", kConnect, kAllowed + kJson + "Content-Length: 15abc\r\n", kWlan, 400},
    {"NegativeContentLength", kConnect, kAllowed + kJson + "Content-Length: -15\r\n", kWlan, 400},
    {"TwoDifferentContentLengths", kConnect, kAllowed + kJson + kLength + "Content-Length: 16\r\n", kWlan + " ", 400},
    {"ContentLengthAsAList", kConnect, kAllowed + kJson + "Content-Length: 15, 15\r\n", kWlan, 400},
    {"ContentLengthWithChunked", kConnect, kAllowed + kJson + kLength + "Transfer-Encoding: chunked\r\n", kChunkedWlan,
     400},
    {"ChunkedWithContentLength", kConnect, kAllowed + kJson + "Transfer-Encoding: chunked\r\n" + kLength, kChunkedWlan,
     400},
    {"ContentLengthWithAnotherCoding", kConnect, kAllowed + kJson + kLength + "Transfer-Encoding: gzip\r\n", kWlan,
     400},
    {"CodingOtherThanChunked", kConnect, kAllowed + kJson + "Transfer-Encoding: gzip, chunked\r\n", kChunkedWlan, 400},
    {"ChunkedBody", kConnect, kAllowed + kJson + "Transfer-Encoding: chunked\r\n", kChunkedWlan, 200},
    {"MediaTypeWithASuffix", kConnect, kAllowed + "Content-Type: application/jsonfoo\r\n" + kLength, kWlan, 415},
    {"MediaTypeOfAnotherSubtype", kConnect, kAllowed + "Content-Type: application/json-patch\r\n" + kLength, kWlan,
     415},
    {"MediaTypeWithAParameter", kConnect, kAllowed + "Content-Type: application/json; charset=utf-8\r\n" + kLength,
     kWlan, 200},
    {"MediaTypeInCapitals", kConnect, kAllowed + "Content-Type: Application/JSON\r\n" + kLength, kWlan, 200},
    {"BearerInLowerCase", kConnect,
     "Host: {AUTHORITY}\r\nAuthorization: bearer {TOKEN}\r\nOrigin: http://{AUTHORITY}\r\nConnection: close\r\n" +
         kJson + kLength,
     kWlan, 200},
    {"BearerInCapitals", kConnect,
     "Host: {AUTHORITY}\r\nAuthorization: BEARER {TOKEN}\r\nOrigin: http://{AUTHORITY}\r\nConnection: close\r\n" +
         kJson + kLength,
     kWlan, 200},
    {"BearerRunIntoTheToken", kConnect,
     "Host: {AUTHORITY}\r\nAuthorization: Bearer{TOKEN}\r\nOrigin: http://{AUTHORITY}\r\nConnection: close\r\n" +
         kJson + kLength,
     kWlan, 401},
    {"AnotherScheme", kConnect,
     "Host: {AUTHORITY}\r\nAuthorization: Basic {TOKEN}\r\nOrigin: http://{AUTHORITY}\r\nConnection: close\r\n" +
         kJson + kLength,
     kWlan, 401},
    {"ExpectContinue", kConnect, kAllowed + kJson + kLength + "Expect: 100-continue\r\n", kWlan, 200},
    {"AnotherExpectation", kConnect, kAllowed + kJson + kLength + "Expect: the-unexpected\r\n", kWlan, 417},
    {"FullUrlAsTarget", "POST http://{AUTHORITY}/api/connect HTTP/1.1", kAllowed + kJson + kLength, kWlan, 400},
    {"BrokenEscapeInTheQuery", "GET /api/status?via=%zz HTTP/1.1", kAllowed, "", 400},
    {"NotHttp", "HELLO", "", "", 400},
    {"HeadJustUnderItsLimit", kConnect, kAllowed + kJson + kLength + Filler(std::size_t{15} * 1024), kWlan, 200},
    {"HeadOverItsLimit", kConnect, kAllowed + kJson + kLength + Filler(std::size_t{17} * 1024), kWlan, 431},
    {"BodyAnnouncedOverItsLimit", kConnect, kAllowed + kJson + "Content-Length: 100000000\r\n", "", 413},
    {"ChunkedBodyOverItsLimit", kConnect, kAllowed + kJson + "Transfer-Encoding: chunked\r\n",
     "1400\r\n" + std::string(0x1400, ' ') + "\r\n0\r\n\r\n", 413},
    // The printed URL always leads to the clean one, also when the cookie is already set.
    {"TokenUrlWithTheCookieSet", "GET /?token={TOKEN} HTTP/1.1",
     "Host: {AUTHORITY}\r\nCookie: netconnect_token_{PORT}={TOKEN}\r\nConnection: close\r\n", "", 303},
};

class StrictHttp : public ::testing::TestWithParam<Exchange> {};

TEST_P(StrictHttp, AnswersWithItsStatusAndOnlyAnAcceptedConnectRuns) {
  ServeUnderTest serve;
  // The count checked at the end must cover this row's request alone.
  netconnect::test::SimPlatform::ClearCalls();
  std::string request = GetParam().requestLine + "\r\n" + GetParam().fields + "\r\n" + GetParam().body;
  // Filled in after the parts are joined, because some request lines hold placeholders too, such
  // as the full URL and the token URL.
  request = Fill(request, "{AUTHORITY}", serve.Authority());
  request = Fill(request, "{TOKEN}", serve.Server().Token());
  request = Fill(request, "{PORT}", std::to_string(serve.Port()));
  RawConnection connection(serve.Port());
  ASSERT_TRUE(connection.Connected());
  netconnect::test::Exchange(connection, request);
  EXPECT_EQ(connection.Status(), GetParam().status) << connection.Received();
  // Every other row expects a count of 0, so a connect that is answered with an error but run
  // anyway fails here.
  const bool connects = GetParam().status == 200 && GetParam().requestLine == kConnect;
  EXPECT_EQ(ConnectCalls(), connects ? 1u : 0u) << connection.Received();
  // The line breaks on both sides pin the whole value: a Location that still carried the token in
  // its query would not match.
  if (GetParam().status == 303) {
    EXPECT_NE(connection.Received().find("\r\nLocation: /\r\n"), std::string::npos) << connection.Received();
  }
}

// The row's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Serve, StrictHttp, ::testing::ValuesIn(kExchanges),
                         [](const auto& p) { return std::string(p.param.name); });

// Started on one spelling of ::1, it answers the spelling a browser sends, and the other way round.
TEST(StrictHttpHost, ALoopbackServerKnowsItsAddressInEverySpelling) {
  // Each pair is the address listened on and the one the client names. Port 0 lets the system
  // choose a free port, so the authority is put together only after the start.
  for (const auto& [listen, host] : {std::pair{"[0:0::1]:0", "[::1]"}, std::pair{"[::1]:0", "[0:0:0:0:0:0:0:1]"}}) {
    netconnect::host::serve::ServeOptions options;
    options.listen = netconnect::host::serve::ParseListenAddress(listen);
    ServeUnderTest serve(options);
    const std::string authority = std::string(host) + ":" + std::to_string(serve.Port());
    RawConnection connection(serve.Port(), AF_INET6);
    ASSERT_TRUE(connection.Connected()) << listen;
    std::string request = "POST /api/cancel HTTP/1.1\r\nHost: " + authority;
    request += "\r\nAuthorization: Bearer " + serve.Server().Token();
    // Origin uses the same spelling as Host, so the server has to recognise its address in both
    // fields to answer 200.
    request += "\r\nOrigin: http://" + authority;
    request += "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    netconnect::test::Exchange(connection, request);
    EXPECT_EQ(connection.Status(), 200) << listen << " asked as " << host << ": " << connection.Received();
  }
}

}  // namespace
