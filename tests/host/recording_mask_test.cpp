// The recording mask: no real MAC address or IMSI survives it, the same real value always
// gives the same masked one, and what is not an address is left as it was.
#include "host/session/recording_mask.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/session/scenario_writer.h"

namespace {

namespace sim = netconnect::sim;
using netconnect::host::RecordingMask;

// Checks the mask at three levels: free text, single address and IMSI values, and a whole scenario
// that is masked and then written out. A mask numbers the addresses it meets, so the expected
// values depend on the order of calls, and each test starts with a mask of its own. The scenario
// test ties the levels together: what the device list was given must come back in status records
// and messages.
struct TextCase {
  const char* what;
  const char* text;
  const char* masked;  // with a fresh mask
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class MaskedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MaskedText, MasksAddressesOnly) {
  RecordingMask mask;
  EXPECT_EQ(mask.Text(GetParam().text), GetParam().masked);
}

// The number belongs to the address, not to its spelling: letter case and separators don't matter,
// so both spellings in one text give 01, while a second address gives 02. The leading 02 marks a
// locally administered address. The later entries guard the edges: hex pairs that continue on
// either side, mixed separators or a prefix inside a longer word leave the text unchanged.
const TextCase kTextCases[] = {
    {"a MAC alone", "00:1a:2B:3c:4D:5e", "02:00:00:00:00:01"},
    {"a MAC in a sentence", "link 00:1A:2B:3C:4D:5E is up", "link 02:00:00:00:00:01 is up"},
    {"dashes keep their dashes", "00-1A-2B-3C-4D-5E", "02-00-00-00-00-01"},
    {"the same MAC twice, in two spellings", "00:1a:2b:3c:4d:5e/00-1A-2B-3C-4D-5E",
     "02:00:00:00:00:01/02-00-00-00-00-01"},
    {"two MACs", "aa:bb:cc:dd:ee:ff then 11:22:33:44:55:66", "02:00:00:00:00:01 then 02:00:00:00:00:02"},
    {"loopback's zeros name nothing", "00:00:00:00:00:00", "00:00:00:00:00:00"},
    {"an interface named by its MAC", "enx001a2b3c4d5e up", "enx020000000001 up"},
    {"a Wi-Fi adapter named by its MAC", "wlx001a2b3c4d5e", "wlx020000000001"},
    {"part of an IPv6 address", "fe80::1:00:1a:2b:3c:4d:5e", "fe80::1:00:1a:2b:3c:4d:5e"},
    {"a longer hex run", "00:1a:2b:3c:4d:5e:6f", "00:1a:2b:3c:4d:5e:6f"},
    {"mixed separators", "00:1a-2b:3c:4d:5e", "00:1a-2b:3c:4d:5e"},
    {"not hex", "00:1a:2b:3c:4d:5g", "00:1a:2b:3c:4d:5g"},
    {"too short", "00:1a:2b:3c:4d", "00:1a:2b:3c:4d"},
    {"a name with a word before enx", "myenx001a2b3c4d5e", "myenx001a2b3c4d5e"},
    {"plain text", "Office WLAN", "Office WLAN"},
    {"empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, MaskedText, ::testing::ValuesIn(kTextCases),
                         [](const auto& param) { return std::to_string(param.index); });

// Mac takes its argument as one address whatever its length, whereas Text leaves a longer hex run
// alone. The 20-byte address uses up number 1, so the next one gets 2.
TEST(RecordingMask, AnAddressOfAnotherShapeIsMaskedWhole) {
  RecordingMask mask;
  EXPECT_EQ(mask.Mac("80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:0b:0c"), "02:00:00:00:00:01");
  EXPECT_EQ(mask.Mac("00:1A:2B:3C:4D:5E"), "02:00:00:00:00:02");
  // A device without an address must not be given one.
  EXPECT_EQ(mask.Mac(""), "");
}

struct ImsiCase {
  const char* imsi;
  const char* networkCode;
  const char* masked;
};

class MaskedImsi : public ::testing::TestWithParam<ImsiCase> {};

TEST_P(MaskedImsi, KeepsCountryAndNetwork) {
  const auto& c = GetParam();
  // The number of network digits to keep is settled when the mask is built, from the IMSI and the
  // network code together.
  RecordingMask mask(netconnect::host::MncDigits(c.imsi, c.networkCode));
  EXPECT_EQ(mask.Imsi(c.imsi), c.masked);
  // A repeated call must return the number already given, not move on to 2.
  EXPECT_EQ(mask.Imsi(c.imsi), c.masked) << "stable";
}

// With 26201 kept, ten digits remain and become 0000000001; with 310150 kept, nine remain and
// become 000000001, so the length stays 15. An empty network code or one from another country
// still gives a result, and "23415" has no digits left to mask.
INSTANTIATE_TEST_SUITE_P(Cases, MaskedImsi,
                         ::testing::Values(ImsiCase{"262019876543210", "26201", "262010000000001"},
                                           ImsiCase{"262019876543210", "", "262010000000001"},
                                           ImsiCase{"310150123456789", "310150", "310150000000001"},
                                           ImsiCase{"310150123456789", "234150", "310150000000001"},
                                           ImsiCase{"23415", "23415", "23415"}, ImsiCase{"", "", ""}),
                         [](const auto& param) { return std::to_string(param.index); });

TEST(RecordingMask, WholeScenarioKeepsNoRealValueAndStaysConsistent) {
  sim::Scenario s;
  s.sim.imsi = "262019876543210";
  s.netinfo.networkCode = "26202";
  // The first device carries its address twice, in its name and in its mac field; both must end up
  // with the same number.
  s.ndis.devices = std::vector<sim::DeviceRecord>{{"enx001a2b3c4d5e", "ether", "00:1a:2b:3c:4d:5e", 2, 2},
                                                  {"v1", "veth", "aa:bb:cc:dd:ee:ff", 0, 2}};
  s.ndis.status = std::vector<sim::StatusRecord>{{"", "enx001a2b3c4d5e", 2, 2, 0}};
  s.timeline = {
      {0, "ndis", sim::TimelineEvent::Kind::Message, {}, "AA:BB:CC:DD:EE:FF added", false, 1},
      {0, "dialup", sim::TimelineEvent::Kind::Message, {}, "SIM 262019876543210 ready", false, 2},
      {0, "ndis", sim::TimelineEvent::Kind::State, {{"", "enx001a2b3c4d5e", 0, 2, 0}}, "", false, 3},
  };
  // The mask is built before Apply, which overwrites the IMSI in the scenario.
  RecordingMask mask(netconnect::host::MncDigits(s.sim.imsi, s.netinfo.networkCode));
  mask.Apply(s);
  std::ostringstream out;
  netconnect::host::WriteScenario(s, out);
  const std::string text = out.str();
  // Fragments are searched for, so a half-masked value is caught too. The second address appears
  // in both letter cases because the search is case-sensitive and the scenario spells it both
  // ways.
  for (const char* real : {"9876543210", "001a2b3c4d5e", "1a:2b", "aa:bb", "AA:BB"}) {
    EXPECT_EQ(text.find(real), std::string::npos) << real << " in\n" << text;
  }
  EXPECT_EQ(s.sim.imsi, "262010000000001");
  EXPECT_EQ(s.netinfo.networkCode, "26202") << "the network's code is no one's identity";
  const auto devices = s.ndis.devices->Records();
  const auto timeline = s.timeline.Records();
  // The checks below index into both lists, so a wrong size must stop the test here.
  ASSERT_EQ(devices.size(), 2u);
  ASSERT_EQ(timeline.size(), 3u);
  EXPECT_EQ(timeline[1].message, "SIM 262010000000001 ready");
  // One device keeps one name and one address through lists and events.
  EXPECT_EQ(devices[0].device, "enx020000000001");
  EXPECT_EQ(devices[0].mac, "02:00:00:00:00:01");
  EXPECT_EQ(s.ndis.status->front().device, "enx020000000001");
  EXPECT_EQ(timeline[2].records.front().device, "enx020000000001");
  EXPECT_EQ(devices[1].mac, "02:00:00:00:00:02");
  // This message comes first in the timeline yet gets number 2, so the device list has to be
  // masked before the timeline.
  EXPECT_EQ(timeline[0].message, "02:00:00:00:00:02 added");
}

}  // namespace
