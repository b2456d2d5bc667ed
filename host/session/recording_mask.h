#pragma once
// Masks what identifies a machine or a subscriber in a recording (record --anonymise):
// MAC addresses and the IMSI, wherever they appear in the scenario's texts.
//
// Stable within one mask: the same real value always gives the same masked value, so the
// events of one device still belong together. Masked values are numbered in the order
// they are first met, never derived from the real value (a hash of a MAC can be undone by
// trying every address of its maker). A MAC becomes a locally administered unicast address
// 02:00:00:XX:XX:XX; the IMSI keeps its country and network code (MCC and MNC), so the
// roaming decision is the same on replay, and its subscriber part becomes a number of the
// same length. 00:00:00:00:00:00 (loopback's) names nothing and stays.

#include <cstddef>
#include <map>
#include <string>

#include "platform/siblings/scenario.h"

namespace netconnect::host {

class RecordingMask {
 public:
  // `mncDigits`: 2 or 3, the length of the IMSI's network code after its 3-digit country code.
  explicit RecordingMask(std::size_t mncDigits = 2) : m_keep(3 + mncDigits) {}

  // A device's hardware address; one that is not six hex pairs is masked whole.
  std::string Mac(const std::string& mac);
  std::string Imsi(const std::string& imsi);
  // `text` with every MAC address in it (six hex pairs split by ':' or '-', or the twelve
  // digits of an "enx"/"wlx" interface name) and every known IMSI masked.
  std::string Text(const std::string& text);

  // Masks the whole scenario in place: the SIM's IMSI first, then every text in file order.
  void Apply(netconnect::sim::Scenario& scenario);

 private:
  std::string MaskedMac(const std::string& canonical);

  const std::size_t m_keep;                    // IMSI digits kept: MCC and MNC
  std::map<std::string, std::string> m_macs;   // lower-case "aa:bb:cc:dd:ee:ff" -> masked
  std::map<std::string, std::string> m_imsis;  // real -> masked
};

// 3 when `networkCode` is a six-digit code of the IMSI's own country, else 2: a country
// gives all its networks codes of one length.
std::size_t MncDigits(const std::string& imsi, const std::string& networkCode);

}  // namespace netconnect::host
