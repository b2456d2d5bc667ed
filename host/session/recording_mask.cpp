#include "host/session/recording_mask.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace netconnect::host {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

constexpr std::size_t kMacTextLength = 17;  // "aa:bb:cc:dd:ee:ff"
constexpr std::size_t kMacDigits = 12;

// The canonical form of six hex pairs split by `separator` at `at`; empty when there is none.
std::string MacAt(const std::string& text, std::size_t at) {
  if (at + kMacTextLength > text.size()) return {};
  const char separator = text[at + 2];
  if (separator != ':' && separator != '-') return {};
  std::string canonical;
  // Positions 2, 5, 8, 11 and 14 must hold the separator, the others hex digits. The result is in
  // lower case with colons, so "AA-BB-CC-DD-EE-FF" and "aa:bb:cc:dd:ee:ff" share one map entry.
  for (std::size_t i = 0; i < kMacTextLength; ++i) {
    const char c = text[at + i];
    if (i % 3 == 2) {
      if (c != separator) return {};
      canonical += ':';
    } else {
      if (!IsHex(c)) return {};
      canonical += Lower(c);
    }
  }
  // Part of a longer run (an IPv6 address, a longer id) is not a MAC address.
  const auto joins = [&](std::size_t i) { return i < text.size() && (IsHex(text[i]) || text[i] == separator); };
  // In "aa:bb:cc:dd:ee:ff:00" the match at 0 is refused for the colon after it, and the one at 3
  // for the colon before it.
  if ((at > 0 && joins(at - 1)) || joins(at + kMacTextLength)) return {};
  return canonical;
}

// The twelve digits of a name such as "enx0242ac110002" at `at` (just after the "x").
std::string NameDigitsAt(const std::string& text, std::size_t at) {
  if (at < 3 || at + kMacDigits > text.size()) return {};
  const std::string prefix = text.substr(at - 3, 3);
  if (prefix != "enx" && prefix != "wlx") return {};
  // The prefix must start a word and the digits must end one, so "xenx0242ac110002" and a name
  // with a thirteenth digit are left alone.
  if (at > 3 && IsWordChar(text[at - 4])) return {};
  if (at + kMacDigits < text.size() && IsWordChar(text[at + kMacDigits])) return {};
  std::string canonical;
  for (std::size_t i = 0; i < kMacDigits; ++i) {
    const char c = text[at + i];
    if (!IsHex(c)) return {};
    // A colon goes before digits 2, 4, 6, 8 and 10: "0242ac110002" gives "02:42:ac:11:00:02", the
    // key of the address itself, so a name and its address get the same number.
    if (i > 0 && i % 2 == 0) canonical += ':';
    canonical += Lower(c);
  }
  return canonical;
}

std::string WithoutColons(std::string mac) {
  std::erase(mac, ':');
  return mac;
}

}  // namespace

std::string RecordingMask::MaskedMac(const std::string& canonical) {
  if (canonical == "00:00:00:00:00:00") return canonical;
  const auto [it, added] = m_macs.try_emplace(canonical);
  if (added) {
    // The size already counts the new entry, so the first address is number 1,
    // "02:00:00:00:00:01", and number 258 is "02:00:00:00:01:02".
    const std::size_t n = m_macs.size();
    char masked[kMacTextLength + 1];
    std::snprintf(masked, sizeof masked, "02:00:00:%02zx:%02zx:%02zx", (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
    it->second = masked;
  }
  return it->second;
}

std::string RecordingMask::Mac(const std::string& mac) {
  if (mac.empty()) return mac;
  // Text is used here because it keeps a '-' separator, which MaskedMac alone would turn into ':'.
  if (mac.size() == kMacTextLength && !MacAt(mac, 0).empty()) return Text(mac);
  // A hardware address of another shape (longer, other separators) is masked whole.
  std::string key;
  for (const char c : mac) key += Lower(c);
  return MaskedMac(key);
}

std::string RecordingMask::Imsi(const std::string& imsi) {
  if (imsi.size() <= m_keep) return imsi;  // nothing of the subscriber's own
  const auto [it, added] = m_imsis.try_emplace(imsi);
  if (added) {
    // With five digits kept, the first IMSI "262011234567890" has a subscriber part of ten: "1" is
    // padded to "0000000001" and the result is "262010000000001".
    std::string subscriber = std::to_string(m_imsis.size());
    const std::size_t length = imsi.size() - m_keep;
    subscriber.insert(0, length > subscriber.size() ? length - subscriber.size() : 0, '0');
    it->second = imsi.substr(0, m_keep) + subscriber.substr(subscriber.size() - length);
  }
  return it->second;
}

std::string RecordingMask::Text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::string mac = MacAt(text, at); !mac.empty()) {
      std::string masked = MaskedMac(mac);
      if (text[at + 2] == '-') std::replace(masked.begin(), masked.end(), ':', '-');
      out += masked;
      at += kMacTextLength;
    } else if (const std::string digits = NameDigitsAt(text, at); !digits.empty()) {
      // The "enx" or "wlx" is already in `out`, copied character by character, so only the digits
      // are replaced here.
      out += WithoutColons(MaskedMac(digits));
      at += kMacDigits;
    } else {
      out += text[at++];
    }
  }
  // Runs over the output, after the addresses. Keys in m_imsis are longer than m_keep, so find
  // never looks for an empty string, and stepping over the masked value keeps it from being
  // searched again.
  for (const auto& [real, masked] : m_imsis) {
    for (std::size_t at = 0; (at = out.find(real, at)) != std::string::npos; at += masked.size()) {
      out.replace(at, real.size(), masked);
    }
  }
  return out;
}

void RecordingMask::Apply(netconnect::sim::Scenario& scenario) {
  scenario.sim.imsi = Imsi(scenario.sim.imsi);
  // The lists are packed, so each is written again, record by masked record.
  const auto status = [this](const netconnect::sim::StatusRecords& records) {
    netconnect::sim::StatusRecords masked;
    for (const auto& view : records) {
      netconnect::sim::StatusRecord r = view.Record();
      r.profile = Text(r.profile);
      r.device = Text(r.device);
      masked.push_back(r);
    }
    return masked;
  };
  // A list that is absent stays absent, and an empty one stays present and empty.
  for (auto* backend : {&scenario.dialup, &scenario.wlan, &scenario.ndis}) {
    if (backend->status) backend->status = status(*backend->status);
    if (backend->devices) {
      netconnect::sim::DeviceRecords masked;
      for (const auto& view : *backend->devices) {
        netconnect::sim::DeviceRecord r = view.Record();
        r.device = Text(r.device);
        r.deviceType = Text(r.deviceType);
        r.mac = Mac(r.mac);
        masked.push_back(r);
      }
      backend->devices = std::move(masked);
    }
  }
  netconnect::sim::Timeline timeline;
  for (const auto& view : scenario.timeline) {
    netconnect::sim::TimelineEvent event = view.Record();
    event.records = status(event.records);
    event.message = Text(event.message);
    timeline.push_back(event);
  }
  scenario.timeline = std::move(timeline);
  scenario.name = Text(scenario.name);
  scenario.description = Text(scenario.description);
}

// With the IMSI "310260123456789", the code "310260" gives 3. A five-digit code, or a six-digit
// one that starts with other digits, gives 2.
std::size_t MncDigits(const std::string& imsi, const std::string& networkCode) {
  return networkCode.size() == 6 && imsi.compare(0, 3, networkCode, 0, 3) == 0 ? 3 : 2;
}

}  // namespace netconnect::host
