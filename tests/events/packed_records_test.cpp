// A scenario's records in their packed form: every value a record may hold comes back
// as it went in, lists compare by their records, and the record sets built from them
// hand out the texts the UTF-8 to UTF-16 conversion gives.
#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/siblings/scenario.h"
#include "platform/siblings/sim_record_sets.h"

namespace {

using netconnect::sim::DeviceRecord;
using netconnect::sim::StatusRecord;
using netconnect::sim::TimelineEvent;
using Kind = TimelineEvent::Kind;

// Numbers at every boundary of the variable-length form (one byte holds 0..63 and
// -64..-1 after zig-zag), and the ends of int.
const std::vector<int> kNumbers = {0,    1,    -1,    63,    64,      -64,     -65,     127,         128,
                                   8191, 8192, -8192, -8193, 1 << 20, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};

// Texts: empty, short, one byte short of and at a two-byte length, long, non-ASCII,
// bytes that are not UTF-8, and a NUL inside.
const std::vector<std::string> kTexts = {"",
                                         "Office WLAN",
                                         std::string(127, 'a'),
                                         std::string(128, 'b'),
                                         std::string(20000, 'c'),
                                         "Caf\xC3\xA9 \xF0\x9F\x93\xB6",
                                         "bad \xFF\xC0 bytes",
                                         std::string("a\0b", 3)};

std::vector<StatusRecord> EveryStatusValue() {
  std::vector<StatusRecord> records;
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    const std::string& text = kTexts[i % kTexts.size()];
    const int n = kNumbers[i];
    records.push_back({text, kTexts[(i + 3) % kTexts.size()], n, ~n, n / 2, i % 3 == 0, i % 4 == 1});
  }
  records.push_back({"text kept", "beside a null", 1, 2, 3, true, true});  // a null may still carry a text
  records.push_back({});
  return records;
}

std::vector<DeviceRecord> EveryDeviceValue() {
  std::vector<DeviceRecord> records;
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    records.push_back({kTexts[i % kTexts.size()], kTexts[(i + 1) % kTexts.size()], kTexts[(i + 5) % kTexts.size()],
                       kNumbers[i], kNumbers[kNumbers.size() - 1 - i], i % 2 == 0});
  }
  records.push_back({});
  return records;
}

std::vector<TimelineEvent> EveryEventValue() {
  std::vector<TimelineEvent> events;
  events.push_back({});
  events.push_back({0, "dialup", Kind::Message, {}, "", true, {}});
  events.push_back({3'600'000, "wlan", Kind::State, EveryStatusValue(), "", false, 0});
  events.push_back({-7, "", Kind::Message, {}, std::string(300, 'm'), false, INT_MIN});
  events.push_back({5, "ndis", Kind::State, {{"LTE", "Modem", 2, 2, 64}}, "a message beside records", true, INT_MAX});
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const std::optional<int> at = i % 3 == 0 ? std::nullopt : std::optional<int>(kNumbers[i]);
    events.push_back({kNumbers[i], kTexts[i], i % 2 == 0 ? Kind::State : Kind::Message, {}, kTexts[i], false, at});
  }
  return events;
}

TEST(PackedRecords, EveryValueComesBackAsItWentIn) {
  const std::vector<StatusRecord> status = EveryStatusValue();
  EXPECT_EQ(netconnect::sim::StatusRecords(status).Records(), status);
  const std::vector<DeviceRecord> devices = EveryDeviceValue();
  EXPECT_EQ(netconnect::sim::DeviceRecords(devices).Records(), devices);
  const std::vector<TimelineEvent> events = EveryEventValue();
  const netconnect::sim::Timeline timeline(events);
  EXPECT_EQ(timeline.size(), events.size());
  EXPECT_EQ(timeline.Records(), events);
  // Read in place, the records of an event are those it was given.
  std::size_t i = 0;
  for (const auto& event : timeline) {
    EXPECT_EQ(event.records.Records(), events[i].records.Records()) << "event " << i;
    EXPECT_EQ(event.backend, events[i].backend) << "event " << i;
    ++i;
  }
  EXPECT_EQ(i, events.size());
}

TEST(PackedRecords, ListsAreEqualOnlyWithTheSameRecordsInTheSameOrder) {
  const std::vector<StatusRecord> base = {{"A", "B", 1, 2, 3}, {"C", "D", 4, 5, 6}};
  const netconnect::sim::StatusRecords list(base);
  EXPECT_EQ(list, netconnect::sim::StatusRecords(base));

  struct Change {
    const char* what;
    void (*apply)(std::vector<StatusRecord>&);
  };
  const Change changes[] = {
      {"order", [](auto& r) { std::swap(r[0], r[1]); }},
      {"profile", [](auto& r) { r[1].profile = "c"; }},
      {"device to empty", [](auto& r) { r[0].device.clear(); }},
      {"state", [](auto& r) { r[0].state = -1; }},
      {"type", [](auto& r) { r[1].type = 0; }},
      {"signal", [](auto& r) { r[1].signal = INT_MIN; }},
      {"null profile", [](auto& r) { r[0].nullProfile = true; }},
      {"null device", [](auto& r) { r[1].nullDevice = true; }},
      {"one more", [](auto& r) { r.push_back({}); }},
      {"one less", [](auto& r) { r.pop_back(); }},
  };
  for (const Change& change : changes) {
    std::vector<StatusRecord> changed = base;
    change.apply(changed);
    EXPECT_NE(list, netconnect::sim::StatusRecords(changed)) << change.what;
  }
}

// The texts a status set hands out for a record are the conversion of the record's
// UTF-8, byte for byte, whichever way the set converts them.
TEST(PackedRecords, SetsHandOutTheConvertedTexts) {
  netconnect::sim::StatusRecords status;
  netconnect::sim::DeviceRecords devices;
  for (const std::string& text : kTexts) {
    status.push_back({text, text + "!", 1, 2, 3});
    devices.push_back({text, "T" + text, text + "M", 4, 5});
  }
  auto* statusSet = new netconnect::sim::SimStatusSet("test", status.Span(), {});
  auto* deviceSet = new netconnect::sim::SimDeviceSet("test", devices.Span(), {});
  bool statusAt = statusSet->MoveFirst();
  bool deviceAt = deviceSet->MoveFirst();
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
    ASSERT_TRUE(statusAt && deviceAt);
    // The set's NUL ends a text with a NUL inside, as it ends the conversion's.
    EXPECT_EQ(netconnect::Utf16View(statusSet->GetProfileName()), netconnect::FromUtf8(text).c_str());
    EXPECT_EQ(netconnect::Utf16View(statusSet->GetDeviceName()), netconnect::FromUtf8(text + "!").c_str());
    EXPECT_EQ(netconnect::Utf16View(deviceSet->GetDeviceName()), netconnect::FromUtf8(text).c_str());
    EXPECT_EQ(netconnect::Utf16View(deviceSet->GetDeviceType()), netconnect::FromUtf8("T" + text).c_str());
    EXPECT_EQ(netconnect::Utf16View(deviceSet->GetMac()), netconnect::FromUtf8(text + "M").c_str());
    statusAt = statusSet->MoveNext();
    deviceAt = deviceSet->MoveNext();
  }
  EXPECT_FALSE(statusAt || deviceAt);
  statusSet->Release();
  deviceSet->Release();
}

}  // namespace
