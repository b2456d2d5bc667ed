// The AT modem against a scripted modem on a pseudo-terminal: a session from the
// standard's examples, echo, unsolicited codes, and every way a modem fails, each ending
// in a failure value within the command timeout.
#include "backends/modem/modem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backends/modem/dialup_backend.h"
#include "backends/modem/modem_errors.h"
#include "tests/backends/case_label.h"
#include "tests/backends/modem_emulator.h"
#include "tests/backends/recording_sink.h"
#include "tests/backends/thread_count.h"
#include "tests/support/result_printer.h"

namespace netconnect::test {
namespace {

using namespace netconnect::backends;
using namespace std::chrono_literals;
using Action = ModemRule::Action;
using Clock = std::chrono::steady_clock;

// The limit for one AT command. Most scripts answer at once, so this time is spent in full only
// where a modem is silent or late.
constexpr auto kTimeout = 300ms;
// Time a failure may take beyond the command timeout: opening the port, a loaded machine.
constexpr auto kSlack = 1500ms;

// The examples of the standard for the commands the plugin uses.
std::vector<ModemRule> StandardSession() {
  // The +CREG answer is the long form: 2 is the reporting mode, 1 the registration and "00C3" the
  // area code that the session test looks for. Taking the first number for the registration would
  // read 2, which means searching.
  return {
      {"AT+CIMI", {"232030123456789", "OK"}},
      {"AT+CPIN?", {"+CPIN: READY", "OK"}},
      {"AT+CREG?", {R"(+CREG: 2,1,"00C3","0000A13B")", "OK"}},
      {"AT+CEREG?", {"+CEREG: 0,1", "OK"}},
      {"AT+COPS=3,0", {"OK"}},
      {"AT+COPS=3,2", {"OK"}},
      {"AT+COPS?#0", {"+COPS: 0,0,\"Magenta\",7", "OK"}},
      {"AT+COPS?#2", {"+COPS: 0,2,\"23203\",7", "OK"}},
      {"AT+CSQ", {"+CSQ: 21,99", "OK"}},
  };
}

// These tests hand the configuration to Modem directly. Those that go through DialupBackend set
// environment variables instead, since it takes no configuration.
ModemConfig ConfigFor(const ModemEmulator& modem) {
  ModemConfig config;
  config.port = modem.Port();
  config.timeout = kTimeout;
  config.dialTimeout = 2s;
  return config;
}

struct EchoCase {
  const char* label;
  // With `echo` the modem repeats each command until ATE0 turns that off; with `sticky` it goes on
  // repeating, so the reader must tell the echo from the answer for the whole session.
  bool echo, sticky;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.label; }

class ModemSession : public ::testing::TestWithParam<EchoCase> {};

// One script runs under three echo behaviours with the same expected values, so a difference
// between the cases can only come from the handling of the echo.
TEST_P(ModemSession, AnswersTheStandardsExamples) {
  ModemScript script{StandardSession(), GetParam().echo, GetParam().sticky};
  ModemEmulator modem(script);
  ASSERT_TRUE(modem.Ready());
  const ModemConfig config = ConfigFor(modem);
  EXPECT_EQ(Modem::Instance().Imsi(config), "232030123456789");
  EXPECT_EQ(Modem::Instance().OperatorCode(config), "23203");
  const auto status = Modem::Instance().Status(config);
  ASSERT_TRUE(status) << status.Error().text;
  EXPECT_TRUE(status->Ready());
  EXPECT_EQ(status->pin, "READY");
  ASSERT_TRUE(status->registration);
  EXPECT_TRUE(status->registration->Home());
  EXPECT_EQ(status->registration->lac, "00C3");
  EXPECT_EQ(status->operatorName, "Magenta");
  EXPECT_EQ(status->operatorCode, "23203");
  EXPECT_EQ(status->rssi, 21);
}

INSTANTIATE_TEST_SUITE_P(Echo, ModemSession,
                         ::testing::Values(EchoCase{"EchoOff", false, false}, EchoCase{"EchoUntilE0", true, false},
                                           EchoCase{"EchoThatStays", true, true}),
                         CaseLabel{});

TEST(ModemAnswers, UnsolicitedCodesBetweenCommandAndAnswerAreRoutedAway) {
  // Three foreign lines stand in front of the IMSI, and a reader that took the first line would
  // return RING. In the +CREG rule the stray line says 1 (home) and the answer 2,5 says roaming,
  // so the Roaming check below shows which of them was used.
  ModemEmulator modem({{
      {"AT+CIMI", {"RING", R"(+CREG: 5,"00C3","A13B")", "^RSSI:12", "232030123456789", "OK"}},
      {"AT+CPIN?", {"+CPIN: READY", "OK"}},
      // An unsolicited +CREG first, then the answer: the answer counts.
      {"AT+CREG?", {R"(+CREG: 1,"00C3","A13B")", R"(+CREG: 2,5,"00C3","A13B",2)", "OK"}},
      {"AT+CEREG?", {"ERROR"}},  // no LTE on this modem
      {"AT+CSQ", {"+CSQ: 99,99", "OK"}},
  }});
  const ModemConfig config = ConfigFor(modem);
  EXPECT_EQ(Modem::Instance().Imsi(config), "232030123456789");
  const auto status = Modem::Instance().Status(config);
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->registration);
  EXPECT_TRUE(status->registration->Roaming());
  EXPECT_TRUE(status->Ready());
  // 99 is the modem's value for "signal not known". It is passed on as it is and does not keep the
  // modem from being ready.
  EXPECT_EQ(status->rssi, 99);
  EXPECT_EQ(status->operatorCode, "") << "COPS answered ERROR: no operator";
}

TEST(ModemAnswers, AResultCodeLeftFromAnEarlierUserIsNotTakenForAnAnswer) {
  // The first line of the session meets a late NO CARRIER of a dial that ended before it,
  // in place of its own OK.
  ModemEmulator modem({{{kModemInit, {"NO CARRIER"}, 0ms, Action::Answer, 1},
                        {"AT+CIMI", {"232030123456789", "OK"}},
                        {"AT+COPS=3,2", {"OK"}},
                        {"AT+COPS?", {"+COPS: 0,2,\"23207\",7", "OK"}}}});
  // The first session must get past the wrong result code by itself. That rule applies once, so
  // the second session starts normally and shows that nothing was left shifted.
  EXPECT_EQ(Modem::Instance().Imsi(ConfigFor(modem)), "232030123456789");
  EXPECT_EQ(Modem::Instance().OperatorCode(ConfigFor(modem)), "23207");
}

struct ReadinessCase {
  const char* label;
  std::vector<ModemRule> rules;
  bool ready;
  int error;  // what GetLastError says afterwards (modem_errors.h)
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const ReadinessCase& c, std::ostream* os) { *os << c.label; }

class ModemReadiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(ModemReadiness, NeedsAnAnswerAReadySimAndARegistration) {
  ModemEmulator modem({GetParam().rules});
  // The back-end is built before the variables are set and still finds the port, so the
  // environment is read when it is used and not in the constructor.
  DialupBackend backend;
  setenv("NETCONNECT_MODEM_PORT", modem.Port().c_str(), 1);
  setenv("NETCONNECT_MODEM_TIMEOUT_MS", "300", 1);
  EXPECT_EQ(backend.IsReady(), GetParam().ready);
  // GetLastError speaks of the latest operation, so it is read right after IsReady. A ready modem
  // must leave kModemNoError.
  EXPECT_EQ(backend.GetLastError(), GetParam().error) << ModemErrorText(backend.GetLastError());
  unsetenv("NETCONNECT_MODEM_PORT");
}

// Error 10 and the text "SIM not inserted" are two forms of the same answer and must give the same
// code, whereas error 13 has no code of its own and keeps its number. The SIM cases are registered
// as home, so the SIM alone makes them not ready. In lte_only_registered +CREG says 0 and +CEREG
// says 5: one registration is enough, and roaming counts as one.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemReadiness,
    ::testing::Values(
        ReadinessCase{"home", StandardSession(), true, kModemNoError},
        ReadinessCase{"sim_pin",
                      {{"AT+CPIN?", {"+CPIN: SIM PIN", "OK"}}, {"AT+CREG?", {"+CREG: 0,1", "OK"}}},
                      false,
                      kModemSimNotReady},
        ReadinessCase{
            "no_sim", {{"AT+CPIN?", {"+CME ERROR: 10"}}, {"AT+CREG?", {"+CREG: 0,1", "OK"}}}, false, kModemNoSim},
        ReadinessCase{"no_sim_verbose",
                      {{"AT+CPIN?", {"+CME ERROR: SIM not inserted"}}, {"AT+CREG?", {"+CREG: 0,1", "OK"}}},
                      false,
                      kModemNoSim},
        ReadinessCase{"sim_failure",
                      {{"AT+CPIN?", {"+CME ERROR: 13"}}, {"AT+CREG?", {"+CREG: 0,1", "OK"}}},
                      false,
                      ModemCmeError(13)},
        ReadinessCase{"searching",
                      {{"AT+CPIN?", {"+CPIN: READY", "OK"}}, {"AT+CREG?", {"+CREG: 0,2", "OK"}}},
                      false,
                      kModemNotRegistered},
        ReadinessCase{"lte_only_registered",
                      {{"AT+CPIN?", {"+CPIN: READY", "OK"}},
                       {"AT+CREG?", {"+CREG: 0,0", "OK"}},
                       {"AT+CEREG?", {"+CEREG: 0,5", "OK"}}},
                      true,
                      kModemNoError},
        ReadinessCase{"never_answers", {{kModemInit, {}, 0ms, Action::Silent}}, false, kModemTimeout}),
    CaseLabel{});

struct FailureCase {
  const char* label;
  // The single rule of the script, so what happens to AT+CIMI is the one thing that differs
  // between the cases.
  ModemRule cimi;
  int error;  // Modem::LastError afterwards (modem_errors.h)
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class ModemFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ModemFailures, EndInAFailureWithinTheCommandTimeout) {
  ModemEmulator modem({{GetParam().cimi}});
  const auto start = Clock::now();
  const auto imsi = Modem::Instance().Imsi(ConfigFor(modem));
  const auto took = Clock::now() - start;
  ASSERT_FALSE(imsi);
  // 300 ms for the command and 1500 ms of slack: a failure has to be back within 1.8 s.
  EXPECT_LT(took, kTimeout + kSlack);
  EXPECT_FALSE(imsi.Error().text.empty());
  EXPECT_EQ(imsi.Error().code, GetParam().error) << imsi.Error().text;
  // The port is usable again afterwards, unless the modem hung up for good or is still
  // busy with the answer it gives too late.
  if (GetParam().cimi.action != Action::HangUp && GetParam().cimi.delay == 0ms) {
    // This asks for a status value, not for a ready modem. The script knows no other command, so
    // the answers are errors, but the session opens and ends normally, which shows that the port
    // was released.
    EXPECT_TRUE(Modem::Instance().Status(ConfigFor(modem)));
  }
}

// The codes keep similar failures apart. Garbage followed by OK is a finished answer without an
// IMSI, so it is kModemNoValue, like a bare OK. 3000 bytes without a line end are kModemGarbage,
// not a timeout, although no result code came either. The late answer needs 800 ms against a
// timeout of 300 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemFailures,
    ::testing::Values(FailureCase{"never_answers", {"AT+CIMI", {}, 0ms, Action::Silent}, kModemTimeout},
                      FailureCase{"answers_too_late", {"AT+CIMI", {"232030123456789", "OK"}, 800ms}, kModemTimeout},
                      FailureCase{"cme_error", {"AT+CIMI", {"+CME ERROR: 10"}}, kModemNoSim},
                      FailureCase{"error", {"AT+CIMI", {"ERROR"}}, kModemErrorAnswer},
                      FailureCase{"hangs_up_mid_answer", {"AT+CIMI", {"2320301"}, 0ms, Action::HangUp}, kModemHangUp},
                      FailureCase{"garbage_then_ok", {"AT+CIMI", {"\x01\xfe\xff###", "OK"}}, kModemNoValue},
                      FailureCase{"garbage_without_end", {"AT+CIMI", {std::string(3000, '\x7f')}}, kModemGarbage},
                      FailureCase{"no_imsi_in_answer", {"AT+CIMI", {"OK"}}, kModemNoValue}),
    CaseLabel{});

TEST(ModemFailures, APortThatIsNotThereFailsAtOnce) {
  ModemConfig config;
  config.port = "/dev/nonexistent-modem";
  const auto imsi = Modem::Instance().Imsi(config);
  ASSERT_FALSE(imsi);
  EXPECT_NE(imsi.Error().text.find("/dev/nonexistent-modem"), std::string::npos);
  // The code carries the errno of the failed open, and ModemErrorText turns it back into the
  // system's text.
  EXPECT_EQ(imsi.Error().code, ModemOpenFailed(ENOENT));
  EXPECT_EQ(ModemErrorText(ModemOpenFailed(ENOENT)), "the port cannot be opened: No such file or directory");
  // /dev/null can be opened, so the failure comes one step later, when it turns out not to be a
  // terminal.
  config.port = "/dev/null";  // not a serial port
  const auto status = Modem::Instance().Status(config);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.Error().code, kModemNotSerial);
  config.port.clear();
  const auto code = Modem::Instance().OperatorCode(config);
  ASSERT_FALSE(code);
  EXPECT_EQ(code.Error().code, kModemNoPort);
}

struct DialCase {
  const char* label;
  ModemRule dial;
  // The state expected in the second event; the first is the same for each case.
  int state;
  const char* message;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const DialCase& c, std::ostream* os) { *os << c.label; }

class ModemDial : public ::testing::TestWithParam<DialCase> {};

// Follows a dial from Connect to its last event. Connect returns true as soon as the dial is under
// way, even in the cases that fail, so the outcome has to be read from the sink.
TEST_P(ModemDial, ReportsTheResultCodeAsStateEvents) {
  const std::size_t threads = BaselineThreadCount();
  {
    ModemEmulator modem({{GetParam().dial}});
    setenv("NETCONNECT_MODEM_PORT", modem.Port().c_str(), 1);
    setenv("NETCONNECT_MODEM_TIMEOUT_MS", "300", 1);
    setenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS", "1000", 1);
    DialupBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    ASSERT_TRUE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
    ASSERT_TRUE(sink.WaitFor(std::string("message ") + GetParam().message, 5s));
    const auto lines = sink.Lines();
    // Three events at least: dialling, the new state and the message. Waiting for the message,
    // which comes last, means that both states are in the list by now.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "state " + modem.Port() + " 1 0");
    EXPECT_EQ(lines[1], "state " + modem.Port() + " " + std::to_string(GetParam().state) + " 0");
    // Only a call that is up can be hung up. This branch also ends the call before the sink goes
    // away.
    if (GetParam().state == kDialupConnected) {
      ASSERT_TRUE(backend.Disconnect(FromUtf8("x").c_str()));
      EXPECT_TRUE(sink.WaitFor("message hung up"));
    }
    backend.UnRegisterNetConnectEvent(&sink);
    unsetenv("NETCONNECT_MODEM_PORT");
    unsetenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS");
  }
  EXPECT_TRUE(WaitForThreadCount(threads)) << "no thread left behind";
}

// The modem's own result code is passed on word for word. When there is none, the message names
// the reason: "timeout" after the 1000 ms dial limit, which lies well within the 5 s wait, or
// "hang-up" when the port closes.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemDial,
    ::testing::Values(DialCase{"connect", {"ATD*99#", {"CONNECT 150000000"}}, kDialupConnected, "CONNECT 150000000"},
                      DialCase{"no_carrier", {"ATD*99#", {"NO CARRIER"}, 50ms}, kDialupIdle, "NO CARRIER"},
                      DialCase{"busy", {"ATD*99#", {"BUSY"}}, kDialupIdle, "BUSY"},
                      DialCase{"error", {"ATD*99#", {"ERROR"}}, kDialupIdle, "ERROR"},
                      DialCase{"cme_error", {"ATD*99#", {"+CME ERROR: 30"}}, kDialupIdle, "+CME ERROR: 30"},
                      DialCase{"never_answers", {"ATD*99#", {}, 0ms, Action::Silent}, kDialupIdle, "timeout"},
                      DialCase{"hangs_up", {"ATD*99#", {}, 0ms, Action::HangUp}, kDialupIdle, "hang-up"}),
    CaseLabel{});

// A dial that never reaches ATD*99# still tells the sinks why, naming the port.
TEST(ModemDial, AModemThatCannotBeReachedSaysWhyInItsMessage) {
  ModemEmulator silent({{{kModemInit, {}, 0ms, Action::Silent}}});
  // The two ports fail at different stages: the first cannot be opened, the second opens but does
  // not answer the setup line. Sinks get the same three events in both cases.
  for (const std::string& port : {std::string("/dev/nonexistent-modem"), silent.Port()}) {
    setenv("NETCONNECT_MODEM_PORT", port.c_str(), 1);
    setenv("NETCONNECT_MODEM_TIMEOUT_MS", "300", 1);
    DialupBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    ASSERT_TRUE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
    ASSERT_TRUE(sink.WaitForCount(3)) << port;
    const auto lines = sink.Lines();
    EXPECT_EQ(lines[1], "state " + port + " " + std::to_string(kDialupIdle) + " 0");
    // rfind with position 0 can match at the start only, so this tests for a prefix.
    EXPECT_EQ(lines[2].rfind("message ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(port), std::string::npos) << lines[2];
    backend.UnRegisterNetConnectEvent(&sink);
  }
  unsetenv("NETCONNECT_MODEM_PORT");
}

TEST(ModemDial, CancelEndsAPendingDialAtOnce) {
  const std::size_t threads = BaselineThreadCount();
  {
    ModemEmulator modem({{{"ATD*99#", {}, 0ms, Action::Silent}}});
    setenv("NETCONNECT_MODEM_PORT", modem.Port().c_str(), 1);
    // With a dial limit of 60 s, an end within 2 s can only be the work of CancelConnect.
    setenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS", "60000", 1);
    DialupBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    backend.CancelConnect();  // nothing pending: harmless
    ASSERT_TRUE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
    // The first event shows that the dial is under way, so the second Connect and the cancel both
    // meet a pending dial.
    ASSERT_TRUE(sink.WaitForCount(1));
    EXPECT_FALSE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP)) << "one dial at a time";
    const auto start = Clock::now();
    backend.CancelConnect();
    ASSERT_TRUE(sink.WaitFor("message cancelled", 5s));
    EXPECT_LT(Clock::now() - start, 2s);
    backend.UnRegisterNetConnectEvent(&sink);
    unsetenv("NETCONNECT_MODEM_PORT");
    unsetenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS");
  }
  EXPECT_TRUE(WaitForThreadCount(threads));
}

TEST(ModemDial, DestroyingTheBackEndMidDialEndsItsThread) {
  const std::size_t threads = BaselineThreadCount();
  {
    ModemEmulator modem({{{"ATD*99#", {}, 0ms, Action::Silent}}});
    setenv("NETCONNECT_MODEM_PORT", modem.Port().c_str(), 1);
    // Again 60 s, so a destructor that waited for the dial to time out would miss the 3 s limit
    // below by far.
    setenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS", "60000", 1);
    const auto start = Clock::now();
    {
      DialupBackend backend;
      ASSERT_TRUE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
      // Gives the dial thread time to start and reach the modem, so that the destructor meets it
      // at work.
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(Clock::now() - start, 3s);
    unsetenv("NETCONNECT_MODEM_PORT");
    unsetenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS");
  }
  // The short run time could also mean that the thread was left behind; the count shows that it
  // has ended.
  EXPECT_TRUE(WaitForThreadCount(threads));
}

}  // namespace
}  // namespace netconnect::test
