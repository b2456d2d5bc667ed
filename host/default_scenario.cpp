/*
 * Builds in code the complete scenario of a run that names no scenario file: records for the
 * back-ends, the SIM and network texts, and timeline events that repeat the profile and device
 * names of the status records.
 */
#include "host/default_scenario.h"

namespace nchost {

ncsim::Scenario DefaultScenario() {
  ncsim::Scenario s;
  s.name = "default";
  // The dial-up back-end reports no status records: the merged walk must go on past it.
  s.dialup.status = std::vector<ncsim::StatusRecord>{};
  // The closing true marks the modem's address as null, which differs from an empty text.
  s.dialup.devices = std::vector<ncsim::DeviceRecord>{{"Mobile Broadband Modem", "WCDMA", "", 0, 0, true}};
  s.wlan.status = std::vector<ncsim::StatusRecord>{{"Office WLAN", "Wireless Adapter", 2, 1, 78},
                                                   {"Guest WLAN", "Wireless Adapter", 0, 1, 40}};
  s.wlan.devices = std::vector<ncsim::DeviceRecord>{{"Wireless Adapter", "WLAN", "00:1A:2B:3C:4D:5E", 2, 1}};
  // This link starts at state 1, connecting; the last timeline event repeats it with state 2,
  // connected.
  s.ndis.status = std::vector<ncsim::StatusRecord>{{"LTE Data", "NDIS Modem", 1, 2, 64}};
  s.ndis.devices = std::vector<ncsim::DeviceRecord>{{"NDIS Modem", "NDIS", "02:00:4C:4F:4F:50", 1, 2}};
  s.sim.imsi = "262019876543210";
  s.netinfo.networkCode = "26201";

  using Kind = ncsim::TimelineEvent::Kind;
  s.timeline = {
      {100, "wlan", Kind::State, {{"Office WLAN", "Wireless Adapter", 1, 1, 70}}, "", false},
      {150, "wlan", Kind::Message, {}, "Authenticating with Office WLAN", false},
      {150, "wlan", Kind::State, {{"Office WLAN", "Wireless Adapter", 2, 1, 78}}, "", false},
      {200, "ndis", Kind::State, {{"LTE Data", "NDIS Modem", 2, 2, 64}}, "", false},
  };
  return s;
}

}  // namespace nchost
