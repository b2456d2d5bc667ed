/*
 * Turns a Scenario into JSON text, one top-level section per line. Small helpers build a Json
 * value for each part, and Text prints it without line breaks. WriteScenario writes the outer
 * braces, commas and timeline brackets itself, which gives the layout and means only one event's
 * Json exists at a time. The ordered Json type keeps keys in the order they are added, so the same
 * scenario gives the same text.
 */
#include "host/session/scenario_writer.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace netconnect::host {

namespace {

using Json = nlohmann::ordered_json;
namespace sim = netconnect::sim;

Json Nullable(std::string_view text, bool isNull) { return isNull ? Json(nullptr) : Json(text); }

Json StatusJson(const sim::StatusView& r) {
  // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
  // array; an item of another shape would turn the whole value into an array.
  return {{"profile", Nullable(r.profile, r.nullProfile)},
          {"device", Nullable(r.device, r.nullDevice)},
          {"state", r.state},
          {"type", r.type},
          {"signal", r.signal}};
}

Json DeviceJson(const sim::DeviceView& r) {
  return {{"device", r.device},
          {"device_type", r.deviceType},
          {"mac", Nullable(r.mac, r.nullMac)},
          {"state", r.state},
          {"type", r.type}};
}

const char* FaultName(sim::Fault fault) {
  switch (fault) {
    case sim::Fault::None:
      return "none";
    case sim::Fault::Fail:
      return "fail";
    case sim::Fault::Throw:
      return "throw";
    case sim::Fault::Garbage:
      return "garbage";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new fault lacks a name.
  return "none";
}

// `object` with "faults" added when there are any.
Json WithFaults(Json object, const sim::FaultMap& faults) {
  if (faults.empty()) return object;
  Json map = Json::object();
  for (const auto& [op, fault] : faults) map[op] = FaultName(fault);
  object["faults"] = std::move(map);
  return object;
}

template <typename List, typename ToJson>
Json ListJson(const std::optional<List>& records, ToJson toJson) {
  // A missing list is written as null and an empty one as [], keeping "no set" apart from "a set
  // without records".
  if (!records) return nullptr;
  Json list = Json::array();
  for (const auto& record : *records) list.push_back(toJson(record));
  return list;
}

Json BackendJson(const sim::BackendScenario& b) {
  Json object = {{"present", b.present},
                 {"ready", b.ready},
                 {"connect_result", b.connectResult},
                 {"disconnect_result", b.disconnectResult},
                 {"status", ListJson(b.status, StatusJson)},
                 {"devices", ListJson(b.devices, DeviceJson)}};
  object = WithFaults(std::move(object), b.faults);
  if (!b.stateNames.empty()) {
    Json names = Json::object();
    // JSON keys must be strings, so state 3 becomes the key "3".
    for (const auto& [state, name] : b.stateNames) names[std::to_string(state)] = name;
    object["state_names"] = std::move(names);
  }
  return object;
}

Json EventJson(const sim::TimelineEventView& e) {
  Json object = Json::object();
  // Only one of the two times is written, and atMs wins when present. Recorded events always have
  // it, as the recorder's Add sets it.
  if (e.atMs) {
    object["at_ms"] = *e.atMs;
  } else {
    object["delay_ms"] = e.delayMs;
  }
  object["backend"] = e.backend;
  // Every kind other than State is written as a message, so a new kind needs its own branch here.
  if (e.kind == sim::TimelineEvent::Kind::State) {
    Json records = Json::array();
    for (const auto& record : e.records) records.push_back(StatusJson(record));
    object["state"] = std::move(records);
  } else {
    object["message"] = Nullable(e.message, e.nullMessage);
  }
  return object;
}

// Texts that are not UTF-8 are written with U+FFFD in place of the bad bytes, as the
// loader would refuse them otherwise.
std::string Text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

void WriteScenario(const sim::Scenario& scenario, std::ostream& out) {
  // All these sections are converted before the first byte goes out, while events are converted
  // during writing. A throw from an event therefore leaves partial text in the stream.
  const std::pair<const char*, Json> sections[] = {
      {"name", scenario.name},
      {"description", scenario.description},
      {"dialup", BackendJson(scenario.dialup)},
      {"wlan", BackendJson(scenario.wlan)},
      {"ndis", BackendJson(scenario.ndis)},
      {"devicemgr", WithFaults({{"present", scenario.deviceMgr.present}}, scenario.deviceMgr.faults)},
      {"sim", WithFaults({{"present", scenario.sim.present}, {"imsi", scenario.sim.imsi}}, scenario.sim.faults)},
      {"netinfo", WithFaults({{"present", scenario.netinfo.present}, {"network_code", scenario.netinfo.networkCode}},
                             scenario.netinfo.faults)},
  };
  out << "{\n";
  // Each section can end in a comma because the timeline always follows, even when it is empty.
  for (const auto& [key, value] : sections) out << "  " << Text(key) << ": " << Text(value) << ",\n";
  out << "  \"timeline\": [";
  // The separator goes before each event: a bare line break for the first, a comma and line break
  // for later ones, so no comma trails the last.
  const char* separator = "\n    ";
  for (const auto& event : scenario.timeline) {
    out << separator << Text(EventJson(event));
    separator = ",\n    ";
  }
  // An empty timeline closes on the same line as []. The stream is not flushed here, so a buffered
  // write error may show only once the caller flushes or closes it.
  out << (scenario.timeline.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace netconnect::host
