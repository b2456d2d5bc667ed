// The modem's session against peers that misbehave as real modems do, the port's
// ownership between processes, a data call that no command may disturb, and idle codes
// that become events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backends/modem/dialup_backend.h"
#include "backends/modem/modem.h"
#include "backends/modem/modem_errors.h"
#include "backends/modem/port_lock.h"
#include "backends/modem/serial_port.h"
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

// Lock files of these tests go to a directory of their own, not the system's.
class LockDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    char dir[] = "/tmp/nc-modem-locks-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    // The variable is set for the whole process, so sessions opened here, PortLock::PathFor and
    // the forked children all agree on one directory.
    setenv("NETCONNECT_MODEM_LOCK_DIR", dir, 1);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

 private:
  std::string m_dir;
};
// Namespace-scope initialisation registers the environment before the tests run, so SetUp comes
// before the first session. GoogleTest takes ownership of the object and deletes it; the pointer
// exists only to give the call a place.
[[maybe_unused]] const auto* const kLockDirectory = ::testing::AddGlobalTestEnvironment(new LockDirectory);

// The truth every nasty peer below must still give: registered at home, rssi 20 (65 %).
std::vector<ModemRule> HomeAt65() {
  return {
      {"AT+CIMI", {"232030123456789", "OK"}},
      {"AT+CPIN?", {"+CPIN: READY", "OK"}},
      {"AT+CREG?", {"+CREG: 0,1", "OK"}},
      {"AT+CEREG?", {"+CEREG: 0,1", "OK"}},
      {"AT+COPS=3,0", {"OK"}},
      {"AT+COPS=3,2", {"OK"}},
      {"AT+COPS?#0", {"+COPS: 0,0,\"Magenta\",7", "OK"}},
      {"AT+COPS?#2", {"+COPS: 0,2,\"23203\",7", "OK"}},
      {"AT+CSQ", {"+CSQ: 20,99", "OK"}},
  };
}

// A command timeout as long as a real modem gets: a case that waits for it is too slow.
constexpr auto kRealTimeout = 3000ms;

struct PeerCase {
  const char* label;
  std::vector<ModemRule> rules;  // before HomeAt65's, so they win
  // `numeric` starts the peer as ATV0 leaves a modem, with digits for result codes; `quiet` starts
  // it as ATQ1 does, with no result codes. Both are states that an earlier user of the port can
  // leave behind.
  bool numeric = false, quiet = false;
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.label; }

// Each case spoils one part of the conversation, and the test expects the same status from all of
// them, so a new trap needs a table entry and no new checks.
class NastyPeers : public ::testing::TestWithParam<PeerCase> {};

TEST_P(NastyPeers, AnswerTheTruthWithoutWaitingForATimeout) {
  auto rules = GetParam().rules;
  for (auto& rule : HomeAt65()) rules.push_back(rule);
  // The two fixed false values are echo and lasting echo, which are not the subject here.
  ModemEmulator modem({rules, false, false, GetParam().numeric, GetParam().quiet});
  ASSERT_TRUE(modem.Ready());
  ModemConfig config;
  config.port = modem.Port();
  config.timeout = kRealTimeout;
  // Twice: an answer shifted onto a later command shows in the second run at the latest.
  for (int run = 0; run < 2; ++run) {
    const auto start = Clock::now();
    const auto status = Modem::Instance().Status(config);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_TRUE(status) << status.Error().text;
    ASSERT_TRUE(status->registration);
    EXPECT_TRUE(status->registration->Home()) << "run " << run;
    // An rssi of 20 on a scale that ends at 31 is 64.5 percent, rounded to 65.
    EXPECT_EQ(SignalPercent(status->rssi), 65) << "run " << run;
    EXPECT_EQ(status->operatorName, "Magenta") << "run " << run;
    EXPECT_TRUE(status->Ready()) << "run " << run;
    // The values alone would not show a lost answer that was waited out and then made up for. One
    // such wait costs the full 3000 ms and fails here.
    EXPECT_LT(took, kRealTimeout) << "run " << run << " waited for a timeout";
    RecordProperty("run" + std::to_string(run) + "_ms", static_cast<int>(took.count()));
  }
}

// The stray lines carry values that would show if they were taken: +CSQ: 5 would give about 16
// percent instead of 65, and +CREG: 5 would mean roaming. The unsolicited +CREG lines have one
// number where the answer 0,1 has two. In numeric_for_good the modem refuses ATV1 as well, so its
// digits must be understood to the end; in refuses_cmee it refuses the request for detailed errors
// and must still be usable.
INSTANTIATE_TEST_SUITE_P(
    Table, NastyPeers,
    ::testing::Values(
        PeerCase{"stray_no_carrier_before_an_answer", {{"AT+CPIN?", {"NO CARRIER", "+CPIN: READY", "OK"}}}},
        PeerCase{"unsolicited_csq_during_csq", {{"AT+CSQ", {"+CSQ: 5,99", "+CSQ: 20,99", "OK"}}}},
        PeerCase{"registration_codes_between", {{"AT+CREG?", {"RING", "+CREG: 5", "+CREG: 0,1", "+CREG: 2", "OK"}}}},
        PeerCase{"cme_error_without_colon", {{"AT+CEREG?", {"+CME ERROR"}}}},
        PeerCase{"command_not_support", {{"AT+CEREG?", {"COMMAND NOT SUPPORT"}}}},
        PeerCase{"lower_case", {{"AT+CPIN?", {"+cpin: READY", "ok"}}, {"AT+CEREG?", {"error"}}}},
        PeerCase{"numeric_after_atv0", {}, true},
        PeerCase{"numeric_for_good", {{kModemInit, {"ERROR"}}, {"ATV1", {"ERROR"}}}, true},
        PeerCase{"silent_after_atq1", {}, false, true},
        PeerCase{"refuses_cmee", {{kModemInit, {"ERROR"}}, {"AT+CMEE=1", {"ERROR"}}}}),
    CaseLabel{});

// An answer that comes after its command gave up is never the next command's.
TEST(ModemSession, ALateAnswerIsNeverTakenByTheNextCommand) {
  auto rules = HomeAt65();
  // The rule applies once, and its 500 ms go past the 300 ms timeout. The late text is a PIN
  // answer on purpose: if the next session took it for its own, `pin` would read "SIM PIN" instead
  // of "READY". Later AT+CIMI commands fall through to the normal rule.
  rules.insert(rules.begin(), {"AT+CIMI", {"+CPIN: SIM PIN", "OK"}, 500ms, Action::Answer, 1});
  ModemEmulator modem({rules});
  ModemConfig config;
  config.port = modem.Port();
  config.timeout = 300ms;
  const auto imsi = Modem::Instance().Imsi(config);
  ASSERT_FALSE(imsi);
  EXPECT_EQ(imsi.Error().code, kModemTimeout);
  std::this_thread::sleep_for(600ms);  // the late answer arrives while no command runs
  const auto status = Modem::Instance().Status(config);
  ASSERT_TRUE(status) << status.Error().text;
  EXPECT_EQ(status->pin, "READY");
  EXPECT_EQ(Modem::Instance().Imsi(config), "232030123456789");
}

// Writes a lock file on behalf of another process: the pid right-aligned in ten characters and a
// newline, so pid 1 becomes nine spaces and a 1. That is 11 characters and the terminating zero,
// which fit the buffer.
void WriteLock(const std::string& port, pid_t pid) {
  std::ofstream file(PortLock::PathFor(port));
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  file << text;
}

// Gives a pid that was real and is now gone. The waitpid is needed because a child that has ended
// but was not reaped still counts as existing.
pid_t DeadPid() {
  const pid_t child = fork();
  // _exit leaves out the exit handlers and stream buffers that the child inherited from the test
  // program.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(ModemPort, AStaleLockFileIsTakenOverAndALiveOneRefusedAtOnce) {
  ModemEmulator modem({HomeAt65()});
  ModemConfig config;
  config.port = modem.Port();
  config.timeout = 300ms;
  WriteLock(modem.Port(), DeadPid());
  EXPECT_EQ(Modem::Instance().Imsi(config), "232030123456789");
  EXPECT_FALSE(std::filesystem::exists(PortLock::PathFor(modem.Port()))) << "our own lock goes with the session";
  WriteLock(modem.Port(), 1);  // init runs as long as this test does
  // Taken after the first session, so that the refused attempt can be shown to add nothing to what
  // the modem received.
  const std::size_t sent = modem.Received().size();
  const auto start = Clock::now();
  const auto refused = Modem::Instance().Imsi(config);
  EXPECT_LT(Clock::now() - start, 250ms) << "refused at once, not after a timeout";
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().code, ModemBusy(1));
  EXPECT_NE(refused.Error().text.find("held by process 1"), std::string::npos) << refused.Error().text;
  EXPECT_EQ(modem.Received().size(), sent) << "nothing was sent to a port another process holds";
  // Process 1 will not remove a file written in its name, and while it lies there the port stays
  // refused.
  std::filesystem::remove(PortLock::PathFor(modem.Port()));
}

struct HolderCase {
  const char* label;
  bool lockFile;  // the holder writes a lock file as this back-end does, or only flocks the port
};

// ctest lists the case by this, not by its bytes.
void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.label; }

class ModemPortHolders : public ::testing::TestWithParam<HolderCase> {};

// The holder must be a real second process, because the refusal has to name its pid. Two pipes set
// the order: over `held` the child says that it has the port, over `done` the parent lets it go.
TEST_P(ModemPortHolders, APortAnotherProcessHoldsIsRefusedWithItsPid) {
  ModemEmulator modem({HomeAt65()});
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: holds the port until the parent has tried it.
    std::unique_ptr<SerialPort> port;
    int fd = -1;
    if (GetParam().lockFile) {
      if (auto opened = SerialPort::Open(modem.Port())) port = std::move(*opened);
    } else {
      // O_NOCTTY keeps the terminal from becoming the child's controlling terminal.
      fd = open(modem.Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      // This holder locks the open port itself and leaves no file, so the refusal can rest on
      // nothing but the failed flock.
      if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) fd = -1;
    }
    const char ok = (port || fd >= 0) ? 'y' : 'n';
    (void)!write(held[1], &ok, 1);
    char c;
    (void)!read(done[0], &c, 1);
    // _exit runs no destructors, so with lockFile the child's lock file stays behind and names a
    // dead process. The last check of the test thus also covers the takeover of a stale lock; the
    // flock itself goes when the kernel closes the descriptor.
    _exit(0);
  }
  char ok = 'n';
  // Blocks until the child has reported, so the attempt below cannot come before the port is held.
  ASSERT_EQ(read(held[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ModemConfig config;
  config.port = modem.Port();
  config.timeout = 300ms;
  const auto start = Clock::now();
  const auto refused = Modem::Instance().Imsi(config);
  EXPECT_LT(Clock::now() - start, 250ms) << "refused at once, not after a timeout";
  // A flock does not tell who holds it, so without a lock file the reported pid is 0.
  const int expected = ModemBusy(GetParam().lockFile ? child : 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().code, expected);
  EXPECT_NE(refused.Error().text.find(ModemErrorText(expected)), std::string::npos) << refused.Error().text;
  (void)!write(done[1], "x", 1);
  // The child must be reaped before the port is tried again: until then its pid still exists and
  // its lock file would look live.
  waitpid(child, nullptr, 0);
  for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);
  // Once the other process is gone, the port is ours.
  EXPECT_EQ(Modem::Instance().Imsi(config), "232030123456789");
}

INSTANTIATE_TEST_SUITE_P(Table, ModemPortHolders,
                         ::testing::Values(HolderCase{"lock_file", true}, HolderCase{"flock_only", false}),
                         CaseLabel{});

// Waits, bounded, until the peer has received `command`.
bool WaitForCommand(const ModemEmulator& modem, const std::string& command) {
  // 500 rounds of 10 ms, so at most about 5 s. The list is looked at again as a whole each time,
  // so a command that came before the call counts too.
  for (int i = 0; i < 500; ++i) {
    const auto received = modem.Received();
    if (std::find(received.begin(), received.end(), command) != received.end()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// DialupBackend gets its port and timeouts from the environment, not from an argument. Declare
// this after the modem and before the back-end, so that the variables outlast the back-end that
// reads them.
class DialupEnvironment {
 public:
  explicit DialupEnvironment(const ModemEmulator& modem) {
    setenv("NETCONNECT_MODEM_PORT", modem.Port().c_str(), 1);
    setenv("NETCONNECT_MODEM_TIMEOUT_MS", "300", 1);
    setenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS", "2000", 1);
  }
  ~DialupEnvironment() {
    unsetenv("NETCONNECT_MODEM_PORT");
    unsetenv("NETCONNECT_MODEM_DIAL_TIMEOUT_MS");
  }
};

TEST(ModemCall, StatusWhileACallIsUpComesFromWhatWeKnowAndSendsNoAt) {
  // Counted before the modem and the back-end exist. The inner block destroys them all before the
  // second count, so a thread that either leaves running shows up.
  const std::size_t threads = BaselineThreadCount();
  {
    auto rules = HomeAt65();
    rules.push_back({"ATD*99#", {"CONNECT 150000000"}});
    ModemEmulator modem({rules});
    DialupEnvironment env(modem);
    DialupBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    // This query is more than a check: it reads the operator and the signal while the port is
    // still free, and those values are what the status during the call can fall back on.
    INetConnectStatus* before = backend.GetConnectStatus();
    ASSERT_NE(before, nullptr);
    before->Release();
    ASSERT_TRUE(backend.Connect(nullptr, NETCONNECT_DATA::CONNECT_TYPE_DIALUP));
    ASSERT_TRUE(sink.WaitFor("message CONNECT 150000000"));
    // Counted once CONNECT has been reported. From here the line carries data, and the number must
    // not grow until the call drops.
    const std::size_t sent = modem.Received().size();
    INetConnectStatus* during = backend.GetConnectStatus();
    ASSERT_NE(during, nullptr);
    ASSERT_TRUE(during->MoveFirst());
    EXPECT_EQ(during->GetConnectState(), kDialupConnected);
    EXPECT_EQ(during->GetSignalStrength(), 65);
    EXPECT_EQ(ToUtf8(during->GetProfileName()), "Magenta");
    during->Release();
    EXPECT_TRUE(backend.IsReady());
    EXPECT_EQ(Modem::Instance().OperatorCode(ModemConfig::FromEnvironment()), "23203");
    std::this_thread::sleep_for(200ms);  // anything sent would have arrived by now
    const auto received = modem.Received();
    EXPECT_EQ(received.size(), sent);
    EXPECT_EQ(received.back(), "ATD*99#") << "the peer saw AT on the data line";
    // The call drops: the state goes back, and commands go to the port again.
    ASSERT_TRUE(modem.Inject("NO CARRIER"));
    // The drop arrives as two events, the state first and then the modem's own text.
    ASSERT_TRUE(sink.WaitFor("state " + modem.Port() + " 0 0"));
    EXPECT_TRUE(sink.WaitFor("message NO CARRIER"));
    INetConnectStatus* after = backend.GetConnectStatus();
    ASSERT_NE(after, nullptr);
    // Home comes from a fresh question to the modem, not from the stored values; the growing
    // number of received commands below confirms it.
    EXPECT_EQ(after->GetConnectState(), kDialupHome);
    after->Release();
    EXPECT_GT(modem.Received().size(), sent);
    // The sink is declared after the back-end and so is destroyed first. It has to be taken out
    // before that, or the back-end would keep a pointer to a dead object.
    backend.UnRegisterNetConnectEvent(&sink);
  }
  EXPECT_TRUE(WaitForThreadCount(threads)) << "no thread left behind";
}

TEST(ModemIdle, UnsolicitedCodesBecomeEventsInTheOrderTheyCame) {
  const std::size_t threads = BaselineThreadCount();
  {
    ModemEmulator modem({HomeAt65()});
    DialupEnvironment env(modem);
    DialupBackend backend;
    RecordingSink sink;
    backend.RegisterNetConnectEvent(&sink);
    // The codes are injected only after the last setup command has arrived, for before that the
    // modem is not yet set to report registration changes.
    ASSERT_TRUE(WaitForCommand(modem, "AT+CEREG=2")) << "registration codes were not enabled";
    const std::vector<std::string> codes = {
        R"(+CREG: 5,"00C3","A13B")",        "+CREG: 2",  "RING", "+CSQ: 12,99", "+CIEV: 5,3",
        R"(+CEREG: 1,"1A2B","01A2B3C4",7)", "NO CARRIER"};
    for (const auto& code : codes) ASSERT_TRUE(modem.Inject(code));
    const std::string port = modem.Port();
    // A registration code gives two events, the new state and then the raw line: +CREG: 5 becomes
    // state 3 (roaming), +CREG: 2 state 1 (not registered) and +CEREG: 1 state 2 (home). The other
    // four codes give a message alone, which makes 3 states and 7 messages. NO CARRIER changes no
    // state here, as no call is up.
    const std::vector<std::string> expected = {
        "state " + port + " 3 0", "message " + codes[0], "state " + port + " 1 0", "message " + codes[1],
        "message " + codes[2],    "message " + codes[3], "message " + codes[4],    "state " + port + " 2 0",
        "message " + codes[5],    "message " + codes[6]};
    ASSERT_TRUE(sink.WaitForCount(expected.size()));
    std::this_thread::sleep_for(100ms);  // nothing more comes
    // The lists are compared whole, so a wrong order, a missing event and an extra one all fail.
    EXPECT_EQ(sink.Lines(), expected);
    backend.UnRegisterNetConnectEvent(&sink);
    EXPECT_FALSE(std::filesystem::exists(PortLock::PathFor(port))) << "the session ended with the last sink";
  }
  EXPECT_TRUE(WaitForThreadCount(threads)) << "the reader ended with the last sink";
}

}  // namespace
}  // namespace netconnect::test
