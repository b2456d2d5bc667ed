// The variant reader on messages built here: every type a daemon sends, byte arrays
// that are not text, wrong types read as absent, shapes that are not what was asked.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "backends/dbus/message_reader.h"
#include "tests/backends/case_label.h"

namespace netconnect::test {
namespace {

using backends::dbus::InterfacesOf;
using backends::dbus::ObjectsOf;
using backends::dbus::PropertiesOf;
using backends::dbus::ReadAll;
using backends::dbus::Value;

// A sealed signal whose body `fill` writes, rewound for reading.
class Message {
 public:
  // Each failing step returns early and leaves m_filled false, so a test must check Filled before
  // it reads the message.
  explicit Message(const std::function<int(sd_bus_message*)>& fill) {
    // A bus over a socket pair nobody reads: messages need an open connection to be made.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_pair) != 0 || sd_bus_new(&m_bus) < 0) return;
    // One end of the pair serves for both input and output. The bus owns that descriptor from here
    // on, which is why the destructor closes only m_pair[1] itself.
    if (sd_bus_set_fd(m_bus, m_pair[0], m_pair[0]) < 0 || sd_bus_start(m_bus) < 0) return;
    if (sd_bus_message_new_signal(m_bus, &m_message, "/t", "t.T", "S") < 0) return;
    // The order matters: a message can be read only once it is sealed, and the rewind puts the
    // read position at the start of the whole body.
    m_filled =
        fill(m_message) >= 0 && sd_bus_message_seal(m_message, 1, 0) >= 0 && sd_bus_message_rewind(m_message, 1) >= 0;
  }
  ~Message() {
    sd_bus_message_unref(m_message);
    sd_bus_close_unref(m_bus);
    if (m_pair[1] >= 0) close(m_pair[1]);
  }
  bool Filled() const { return m_filled; }
  sd_bus_message* Get() const { return m_message; }

 private:
  int m_pair[2] = {-1, -1};
  sd_bus* m_bus = nullptr;
  sd_bus_message* m_message = nullptr;
  bool m_filled = false;
};

// One row of the table: `fill` writes a message body and `check` judges what ReadAll made of it.
// googletest finds PrintTo by the argument's type and prints the label instead of the raw bytes of
// the row.
struct ReadCase {
  const char* label;
  std::function<int(sd_bus_message*)> fill;
  std::function<void(const std::vector<Value>&)> check;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};

// Appends the bytes as one block; sd_bus_message_append would want every byte as an argument of
// its own.
int AppendSsid(sd_bus_message* m, const std::vector<std::uint8_t>& bytes) {
  return sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
}

const ReadCase kReadCases[] = {
    {"unsigned widths are unsigned, never signed",
     [](sd_bus_message* m) { return sd_bus_message_append(m, "yqut", 255, 65535, 4000000000U, UINT64_C(1) << 63); },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 4U);
       EXPECT_EQ(v[0].Unsigned(), 255U);
       EXPECT_EQ(v[1].Unsigned(), 65535U);
       // Above the signed 32-bit maximum of 2147483647; read through a signed 32-bit type it would
       // come out as -294967296.
       EXPECT_EQ(v[2].Unsigned(), 4000000000U);
       EXPECT_EQ(v[3].Unsigned(), UINT64_C(1) << 63);
       // 4000000000 would fit a signed 64-bit number, yet Signed is absent: the type that was sent
       // decides, not the size of the value.
       EXPECT_FALSE(v[2].Signed());
       EXPECT_FALSE(v[2].String());
     }},
    {"signed widths keep their sign",
     [](sd_bus_message* m) { return sd_bus_message_append(m, "nix", -2, -70000, INT64_MIN); },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 3U);
       EXPECT_EQ(v[0].Signed(), -2);
       // Needs more than 16 bits, and shows a lost sign at once: as an unsigned 32-bit number it
       // would be 4294897296.
       EXPECT_EQ(v[1].Signed(), -70000);
       EXPECT_EQ(v[2].Signed(), INT64_MIN);
       EXPECT_FALSE(v[0].Unsigned());
     }},
    {"strings paths and booleans are told apart",
     [](sd_bus_message* m) { return sd_bus_message_append(m, "sobg", "/not/a/path", "/a/path", 1, "a{sv}"); },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 4U);
       EXPECT_EQ(v[0].String(), "/not/a/path");
       // The text would pass as an object path, but it was sent as 's', so only String answers.
       EXPECT_FALSE(v[0].Path());
       EXPECT_EQ(v[1].Path(), "/a/path");
       EXPECT_FALSE(v[1].String());
       EXPECT_EQ(v[2].Bool(), true);
       // A signature, sent as 'g', is read as a plain string.
       EXPECT_EQ(v[3].String(), "a{sv}");
     }},
    {"a byte array of any 32 bytes stays bytes",
     [](sd_bus_message* m) {
       std::vector<std::uint8_t> bytes(32);
       // The cast wraps at 256, giving 200, 237, 18 and so on: bytes above 127 mixed with low
       // ones.
       for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 200);
       // A zero in the middle would cut the array short if it were handled as a C string; the size
       // of 32 checked below shows that it is not.
       bytes[3] = 0;
       return AppendSsid(m, bytes);
     },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 1U);
       ASSERT_NE(v[0].ByteArray(), nullptr);
       EXPECT_EQ(v[0].ByteArray()->size(), 32U);
       EXPECT_EQ((*v[0].ByteArray())[3], 0U);
       EXPECT_EQ((*v[0].ByteArray())[0], 200U);
       // Bytes are kept apart from lists, so an array of 'y' does not show up as items too.
       EXPECT_EQ(v[0].Items(), nullptr);
     }},
    {"variants are unwrapped however deep",
     [](sd_bus_message* m) { return sd_bus_message_append(m, "vv", "v", "v", "u", 7U, "ao", 2, "/a", "/b"); },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 2U);
       // The 7 was sent inside three variants, one within the other, and still reads as a plain
       // number.
       EXPECT_EQ(v[0].Unsigned(), 7U);
       EXPECT_EQ(v[1].Paths(), (std::vector<std::string>{"/a", "/b"}));
     }},
    {"a struct reads as its items", [](sd_bus_message* m) { return sd_bus_message_append(m, "(uu)", 100U, 0U); },
     [](const std::vector<Value>& v) {
       // The struct counts as one value; its two numbers are found inside it.
       ASSERT_EQ(v.size(), 1U);
       ASSERT_NE(v[0].Items(), nullptr);
       EXPECT_EQ(v[0].Items()->at(0).Unsigned(), 100U);
     }},
    {"a dictionary finds string keys and nothing else",
     [](sd_bus_message* m) { return sd_bus_message_append(m, "a{sv}", 2, "Strength", "y", 80, "Ssid", "s", "x"); },
     [](const std::vector<Value>& v) {
       ASSERT_EQ(v.size(), 1U);
       ASSERT_NE(v[0].Find("Strength"), nullptr);
       EXPECT_EQ(v[0].Find("Strength")->Unsigned(), 80U);
       // The key is there but holds text, which is not converted to bytes.
       EXPECT_EQ(v[0].Find("Ssid")->ByteArray(), nullptr);
       EXPECT_EQ(v[0].Find("Missing"), nullptr);
       // Find on a number answers null, just as for a missing key.
       EXPECT_EQ(v[0].Find("Strength")->Find("Strength"), nullptr);
     }},
    {"an empty body reads as nothing", [](sd_bus_message*) { return 0; },
     [](const std::vector<Value>& v) { EXPECT_TRUE(v.empty()); }},
};

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, ReadsWhatWasWritten) {
  const Message message(GetParam().fill);
  // Stops the test here when the body could not be built, since the message may then be null or
  // unsealed.
  ASSERT_TRUE(message.Filled());
  GetParam().check(ReadAll(message.Get()));
}

INSTANTIATE_TEST_SUITE_P(Values, ReadTable, ::testing::ValuesIn(kReadCases), CaseLabel{});

TEST(ObjectShapes, EntriesOfTheWrongShapeAreLeftOutAndTheRestKept) {
  // a{oa{sa{sv}}} with a second object whose interfaces are not a dictionary.
  const Message message([](sd_bus_message* m) {
    // The counts stand before the entries they cover: 2 objects, then 1 interface with 2
    // properties for /dev/1. /dev/2 holds only the number 5.
    return sd_bus_message_append(m, "a{ov}", 2, "/dev/1", "a{sa{sv}}", 1, "org.x.Device", 2, "Interface", "s", "wlan0",
                                 "State", "s", "not a number", "/dev/2", "u", 5U);
  });
  ASSERT_TRUE(message.Filled());
  const auto values = ReadAll(message.Get());
  ASSERT_EQ(values.size(), 1U);
  // The dictionary is a{ov}, not a{oa{sa{sv}}}: read it through the shape helpers all the same.
  const auto objects = ObjectsOf(values[0]);
  // /dev/2 is dropped because its value is no dictionary, and /dev/1 is kept whole.
  ASSERT_EQ(objects.size(), 1U);
  const auto& device = objects.at("/dev/1").at("org.x.Device");
  EXPECT_EQ(device.at("Interface").String(), "wlan0");
  // A property of an unexpected type keeps its entry and just reads as absent when asked for a
  // number.
  EXPECT_FALSE(device.at("State").Unsigned());
  // Values made without a message: a string or a number given to the shape helpers yields an empty
  // result, not an error.
  EXPECT_TRUE(PropertiesOf(Value(std::string("x"))).empty());
  EXPECT_TRUE(InterfacesOf(Value(std::uint64_t{3})).empty());
}

TEST(ObjectShapes, NestingDeeperThanAnyDaemonSendsIsRefusedNotFollowed) {
  const Message message([](sd_bus_message* m) {
    int r = 0;
    for (std::size_t i = 0; i < 40 && r >= 0; ++i) {
      // Each container must declare what it holds: the first 39 variants hold another variant, and
      // the fortieth, at i = 39, holds the number.
      r = sd_bus_message_open_container(m, 'v', i + 1 < 40 ? "v" : "u");
    }
    if (r >= 0) r = sd_bus_message_append(m, "u", 1U);
    // Closes the 40 variants again, as a message with open containers cannot be sealed. After an
    // error the loop is skipped and `r` carries it to Filled.
    for (int i = 0; i < 40 && r >= 0; ++i) r = sd_bus_message_close_container(m);
    return r;
  });
  if (!message.Filled()) GTEST_SKIP() << "sd-bus refuses to build this nesting itself";
  // The whole value is left out; no partly unwrapped variant is returned.
  EXPECT_TRUE(ReadAll(message.Get()).empty());
}

}  // namespace
}  // namespace netconnect::test
