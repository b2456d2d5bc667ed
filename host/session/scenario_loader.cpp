/*
 * Turns the JSON text of a scenario into a Scenario, in two steps. While the text is parsed,
 * ScenarioElements is handed the array elements one at a time and turns status records, device
 * records and timeline events into their final lists. ReadScenario then walks the document that
 * remains, checks its shape and collects those lists by the path of their array. The arrays
 * themselves are empty by then, so their contents can only come from ScenarioElements, and the
 * parse has to finish first. LoadScenarioFile adds the reading of a file, with a limit on its
 * size.
 */
#include "host/session/scenario_loader.h"

#include <array>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "platform/siblings/fault_operations.h"

namespace netconnect::host {

namespace {

using Node = JsonNode;
using Pointer = nlohmann::json::json_pointer;

// The arrays that may be long, read element by element while the text is parsed, so the
// scenario is never held whole as a document: the status and device records of each
// back-end, the timeline, and the records of each timeline event.
class ScenarioElements final : public JsonElementReader {
 public:
  ElementFn ElementsOf(const Pointer& path) override;

  // The records of the array `node` (read element by element before).
  netconnect::sim::StatusRecords TakeStatus(const Node& node);
  netconnect::sim::DeviceRecords TakeDevices(const Node& node);
  // Moves the timeline out, so it is called once, after the parse.
  netconnect::sim::Timeline TakeTimeline();

 private:
  void AddEvent(const Node& node, netconnect::sim::TimelineEvent event);
  enum class Kind { kNone, kStatus, kDevices, kTimeline };
  static Kind KindOf(const Pointer& path);

  // A std::map does not move its values when others are added, which the pointers held by the
  // functions from ElementsOf rely on.
  std::map<std::string, netconnect::sim::StatusRecords> m_status;  // by the array's path
  std::map<std::string, netconnect::sim::DeviceRecords> m_devices;
  netconnect::sim::Timeline m_timeline;
  // Empty when that event had no "at_ms", which is how AddEvent tells the two ways of timing
  // apart.
  std::optional<int> m_previousAt;  // the offset of the last event added
};

template <std::size_t N>
std::vector<std::string> Names(const std::array<const char*, N>& names, const std::string& prefix = {}) {
  std::vector<std::string> out;
  out.reserve(N);
  for (const char* name : names) out.push_back(prefix + name);
  return out;
}

// The operations of a back-end and of the record sets it hands out that a fault may name.
const std::vector<std::string>& BackendOperations() {
  // Built on the first call and shared by the later ones, so the reference returned stays valid.
  static const std::vector<std::string> ops = [] {
    namespace ops = netconnect::sim::fault_ops;
    std::vector<std::string> all = Names(ops::kBackend);
    // An operation of a record set is named with its set in front, as "SET.OPERATION", which keeps
    // it apart from a back-end operation of the same name.
    for (auto& name : Names(ops::kStatusSetOps, std::string(ops::kStatusSet) + ".")) all.push_back(std::move(name));
    for (auto& name : Names(ops::kDeviceSetOps, std::string(ops::kDeviceSet) + ".")) all.push_back(std::move(name));
    return all;
  }();
  return ops;
}

netconnect::sim::FaultMap ReadFaults(const Node& node, const std::vector<std::string>& operations) {
  // Refuses an operation that is not in the list, so the loop below only has to judge the values.
  node.ExpectObject("an object of operation names and faults", operations);
  netconnect::sim::FaultMap faults;
  for (const auto& [op, value] : node.Value().items()) {
    const Node child = node.Child(op);
    // A value that is not a string becomes an empty kind and ends in the last branch, so a number
    // and a misspelt word get the same message.
    const std::string kind = child.Value().is_string() ? child.Text() : std::string();
    if (kind == "none") {
      faults[op] = netconnect::sim::Fault::None;
    } else if (kind == "fail") {
      faults[op] = netconnect::sim::Fault::Fail;
    } else if (kind == "throw") {
      faults[op] = netconnect::sim::Fault::Throw;
    } else if (kind == "garbage") {
      faults[op] = netconnect::sim::Fault::Garbage;
    } else {
      child.Fail(R"(one of "none", "fail", "throw" or "garbage")");
    }
  }
  return faults;
}

// A key left out keeps the default of StatusRecord. A null text is kept apart from an empty one by
// its own flag.
netconnect::sim::StatusRecord ReadStatus(const Node& node) {
  node.ExpectObject("a status record (an object)", {"profile", "device", "state", "type", "signal"});
  netconnect::sim::StatusRecord r;
  node.ReadNullable("profile", r.profile, r.nullProfile);
  node.ReadNullable("device", r.device, r.nullDevice);
  node.Read("state", r.state);
  node.Read("type", r.type);
  node.Read("signal", r.signal);
  return r;
}

netconnect::sim::DeviceRecord ReadDevice(const Node& node) {
  node.ExpectObject("a device record (an object)", {"device", "device_type", "mac", "state", "type"});
  netconnect::sim::DeviceRecord r;
  node.Read("device", r.device);
  node.Read("device_type", r.deviceType);
  node.ReadNullable("mac", r.mac, r.nullMac);
  node.Read("state", r.state);
  node.Read("type", r.type);
  return r;
}

netconnect::sim::StatusRecords ReadStatusList(const Node& node, ScenarioElements& elements) {
  // Only the kind of value is checked here: the array was emptied during the parse, and its
  // records wait in `elements`.
  node.ExpectArray("an array of status records");
  return elements.TakeStatus(node);
}

// {"0": "down", "2": "up"}: a state number as the key, its name as the value.
std::map<int, std::string> ReadStateNames(const Node& node) {
  // ExpectObject does not fit here, since the keys are numbers and not a fixed list of names.
  if (!node.Value().is_object()) node.Fail("an object of state numbers and their names");
  std::map<int, std::string> names;
  for (const auto& [key, value] : node.Value().items()) {
    const Node child = node.Child(key);
    long long state = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), state);
    // The number must take up the whole key, so "2x" and "+2" are refused while "-1" is accepted.
    // The range is checked before the cast to int below.
    if (key.empty() || ec != std::errc() || end != key.data() + key.size() || state < INT_MIN || state > INT_MAX) {
      child.FailWith("a state name's key is a whole number from -2147483648 to 2147483647, not \"" + key + "\"");
    }
    // The parser already refuses the same key twice, but "2" and "02" are different keys for one
    // number, and only this catches them.
    if (!names.emplace(static_cast<int>(state), child.Text()).second) {
      child.FailWith("the state " + std::to_string(state) + " is named twice");
    }
    if (names[static_cast<int>(state)].empty()) child.Fail("a name that is not empty");
  }
  return names;
}

// For "status" and "devices" three cases differ: a missing key keeps the default of
// BackendScenario, null sets the list to absent, and an empty array gives a list that is present
// but empty.
void ReadBackend(const Node& node, netconnect::sim::BackendScenario& b, ScenarioElements& elements) {
  node.ExpectObject("a back-end description (an object)", {"present", "ready", "connect_result", "disconnect_result",
                                                           "status", "devices", "faults", "state_names"});
  node.Read("present", b.present);
  node.Read("ready", b.ready);
  node.Read("connect_result", b.connectResult);
  node.Read("disconnect_result", b.disconnectResult);
  if (node.Has("status")) {
    const Node status = node.Child("status");
    if (status.IsNull()) {
      b.status = std::nullopt;
    } else {
      // Tested ahead of ReadStatusList, whose own message would not say that null is allowed too.
      if (!status.Value().is_array()) status.Fail("an array of status records or null");
      b.status = ReadStatusList(status, elements);
      b.status->ShrinkToFit();  // complete: the room kept for growing goes back
    }
  }
  if (node.Has("devices")) {
    const Node devices = node.Child("devices");
    if (devices.IsNull()) {
      b.devices = std::nullopt;
    } else {
      if (!devices.Value().is_array()) devices.Fail("an array of device records or null");
      b.devices = elements.TakeDevices(devices);
      b.devices->ShrinkToFit();
    }
  }
  if (node.Has("faults")) b.faults = ReadFaults(node.Child("faults"), BackendOperations());
  if (node.Has("state_names")) b.stateNames = ReadStateNames(node.Child("state_names"));
}

// A text the sibling copies into a fixed buffer that must keep room for its terminator.
std::string ReadBoundedText(const Node& node, const std::string& key, std::size_t limit) {
  // Stays empty when the key is missing, and the callers store that empty text.
  std::string text;
  node.Read(key, text);
  if (text.size() > limit) {
    node.Child(key).Fail("at most " + std::to_string(limit) +
                         " characters (use the fault \"garbage\" for an answer without terminator)");
  }
  return text;
}

// Runs once the whole event object has been parsed, because the checks below compare its keys with
// one another, whatever order they came in.
netconnect::sim::TimelineEvent ReadEvent(const Node& node, ScenarioElements& elements) {
  node.ExpectObject("a timeline event (an object)", {"delay_ms", "at_ms", "backend", "state", "message"});
  netconnect::sim::TimelineEvent e;
  if (node.Has("delay_ms") && node.Has("at_ms")) {
    node.FailWith(
        R"(a timeline event has "delay_ms" (after its back-end's previous event) or "at_ms" (from the start), not both)");
  }
  // The longest delay is 3,600,000 ms, one hour. An "at_ms" may go up to the largest int, and with
  // neither key both fields keep their defaults.
  if (node.Has("delay_ms")) e.delayMs = node.Child("delay_ms").Int(0, 3'600'000);
  if (node.Has("at_ms")) e.atMs = node.Child("at_ms").Int(0);
  if (!node.Has("backend")) node.FailWith(R"(a timeline event needs "backend" ("dialup", "wlan" or "ndis"))");
  const Node backend = node.Child("backend");
  // A value of another kind becomes an empty name, which the test below refuses with the list of
  // allowed names.
  e.backend = backend.Value().is_string() ? backend.Text() : std::string();
  if (e.backend != "dialup" && e.backend != "wlan" && e.backend != "ndis") {
    backend.Fail(R"("dialup", "wlan" or "ndis")");
  }
  const bool state = node.Has("state");
  const bool message = node.Has("message");
  // Equal means both are there or both are missing, and either is refused.
  if (state == message) {
    node.FailWith(R"(a timeline event needs exactly one of "state" (an array of status records) and "message")");
  }
  if (state) {
    e.kind = netconnect::sim::TimelineEvent::Kind::State;
    // For event 3 this takes the records gathered under "/timeline/3/state" while the event was
    // being parsed.
    e.records = ReadStatusList(node.Child("state"), elements);
  } else {
    e.kind = netconnect::sim::TimelineEvent::Kind::Message;
    node.ReadNullable("message", e.message, e.nullMessage);
  }
  return e;
}

netconnect::sim::Scenario ReadScenario(const Node& root, const std::string& defaultName, ScenarioElements& elements) {
  root.ExpectObject("a scenario (an object)",
                    {"name", "description", "dialup", "wlan", "ndis", "devicemgr", "sim", "netinfo", "timeline"});
  netconnect::sim::Scenario s;
  // Set before "name" is read, so a name in the document wins over the default.
  if (!defaultName.empty()) s.name = defaultName;
  root.Read("name", s.name);
  root.Read("description", s.description);
  // A back-end that the document does not mention keeps the defaults of Scenario.
  if (root.Has("dialup")) ReadBackend(root.Child("dialup"), s.dialup, elements);
  if (root.Has("wlan")) ReadBackend(root.Child("wlan"), s.wlan, elements);
  if (root.Has("ndis")) ReadBackend(root.Child("ndis"), s.ndis, elements);
  if (root.Has("devicemgr")) {
    const Node node = root.Child("devicemgr");
    node.ExpectObject("the device manager's description (an object)", {"present", "faults"});
    node.Read("present", s.deviceMgr.present);
    if (node.Has("faults")) {
      s.deviceMgr.faults = ReadFaults(node.Child("faults"), Names(netconnect::sim::fault_ops::kDeviceMgr));
    }
  }
  if (root.Has("sim")) {
    const Node node = root.Child("sim");
    node.ExpectObject("the SIM's description (an object)", {"present", "imsi", "faults"});
    node.Read("present", s.sim.present);
    s.sim.imsi = ReadBoundedText(node, "imsi", 23);
    if (node.Has("faults")) s.sim.faults = ReadFaults(node.Child("faults"), Names(netconnect::sim::fault_ops::kSim));
  }
  if (root.Has("netinfo")) {
    const Node node = root.Child("netinfo");
    node.ExpectObject("the network information's description (an object)", {"present", "network_code", "faults"});
    node.Read("present", s.netinfo.present);
    s.netinfo.networkCode = ReadBoundedText(node, "network_code", 7);
    if (node.Has("faults"))
      s.netinfo.faults = ReadFaults(node.Child("faults"), Names(netconnect::sim::fault_ops::kNetInfo));
  }
  if (root.Has("timeline")) {
    // Checked here because TakeTimeline takes no node and could not tell a wrong kind of value
    // from an empty timeline.
    root.Child("timeline").ExpectArray("an array of timeline events");
    s.timeline = elements.TakeTimeline();
  }
  return s;
}

ScenarioElements::Kind ScenarioElements::KindOf(const Pointer& path) {
  // "/wlan/status", "/wlan/devices", "/timeline" or "/timeline/N/state"; a key holding
  // '/' is spelt "~1" in a pointer, so the parts split cleanly.
  std::vector<std::string> parts;
  const std::string text = path.to_string();
  // Each round takes the part between one slash and the next: "/wlan/status" gives "wlan", then
  // "status". The path of the top level is empty, gives no parts and ends as kNone.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find('/', at + 1);
    parts.push_back(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next == std::string::npos ? text.size() : next;
  }
  if (parts.size() == 1 && parts[0] == "timeline") return Kind::kTimeline;
  // The middle part must be digits only, as the index of an event is.
  if (parts.size() == 3 && parts[0] == "timeline" && parts[2] == "state" && !parts[1].empty() &&
      parts[1].find_first_not_of("0123456789") == std::string::npos) {
    return Kind::kStatus;
  }
  if (parts.size() != 2 || (parts[0] != "dialup" && parts[0] != "wlan" && parts[0] != "ndis")) return Kind::kNone;
  if (parts[1] == "status") return Kind::kStatus;
  return parts[1] == "devices" ? Kind::kDevices : Kind::kNone;
}

// The parser asks this when an array opens, before its first element, and then calls the returned
// function for each element as it is completed.
JsonElementReader::ElementFn ScenarioElements::ElementsOf(const Pointer& path) {
  switch (KindOf(path)) {
    case Kind::kStatus:
      // The entry is made as the array opens, under the same path text that TakeGathered later
      // looks up. The path has to be spelt alike in both places, or the records would not be
      // found.
      return [records = &m_status[path.to_string()]](const Node& element) { records->push_back(ReadStatus(element)); };
    case Kind::kDevices:
      return [records = &m_devices[path.to_string()]](const Node& element) { records->push_back(ReadDevice(element)); };
    case Kind::kTimeline:
      // An inner "state" array closes before its event does, so ReadEvent finds its records
      // complete. Taking them also erases their entry, so m_status does not grow with the
      // timeline.
      return [this](const Node& element) { AddEvent(element, ReadEvent(element, *this)); };
    case Kind::kNone:
      break;
  }
  // Any other array is refused as "an array" whatever it holds, so its elements are
  // dropped unread: a long one in the wrong place costs no memory before the refusal.
  return [](const Node&) {};
}

// One timeline is timed one way: offsets from the start are played in the timeline's order,
// so they may not go back.
void ScenarioElements::AddEvent(const Node& node, netconnect::sim::TimelineEvent event) {
  // The first event may be timed either way, and the later ones have to follow it.
  if (!m_timeline.empty()) {
    if (m_previousAt.has_value() != event.atMs.has_value()) {
      node.FailWith(R"(either every timeline event has "at_ms" or none has)");
    }
    // Equal offsets are allowed: 100, 100, 250 passes, while 90 after 100 is refused. The check
    // above ensures that m_previousAt holds a value here.
    if (event.atMs && *event.atMs < *m_previousAt) {
      node.Child("at_ms").Fail("an offset of at least the previous event's " + std::to_string(*m_previousAt) +
                               " ms (the timeline is played in its order)");
    }
  }
  m_previousAt = event.atMs;
  m_timeline.push_back(event);
}

// The records gathered for the array at `node`'s path; none when it had no elements.
template <typename List>
List TakeGathered(std::map<std::string, List>& gathered, const Node& node) {
  const auto it = gathered.find(node.Path().to_string());
  if (it == gathered.end()) return {};
  // Moved out and erased, so a second call for the same path gives an empty list.
  List records = std::move(it->second);
  gathered.erase(it);
  return records;
}

netconnect::sim::StatusRecords ScenarioElements::TakeStatus(const Node& node) { return TakeGathered(m_status, node); }

netconnect::sim::DeviceRecords ScenarioElements::TakeDevices(const Node& node) { return TakeGathered(m_devices, node); }

netconnect::sim::Timeline ScenarioElements::TakeTimeline() {
  // The list is complete now, so the spare room from growing is given back before it is handed
  // over.
  m_timeline.ShrinkToFit();
  return std::move(m_timeline);
}

}  // namespace

netconnect::sim::Scenario ParseScenario(std::string_view text, const std::string& origin,
                                        const std::string& defaultName) {
  // Declared before the parse and used after it: the functions handed to the parser point into
  // this object, and ReadScenario empties it.
  ScenarioElements elements;
  const nlohmann::json document = ReadJsonDocument(text, origin, &elements);
  // The root node keeps references to `document` and `origin`, and both outlive the call. The
  // empty pointer makes every path start at the top level.
  return ReadScenario(Node(document, nlohmann::json::json_pointer(), origin), defaultName, elements);
}

netconnect::sim::Scenario LoadScenarioFile(const std::string& path) {
  std::error_code ec;
  // Opening a folder as a stream can succeed on Linux and fail only on reading, so it is named
  // here. A path that does not exist gives false and is reported by the open below.
  if (std::filesystem::is_directory(path, ec)) throw ScenarioError(path + ": is a folder, not a scenario file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot open the scenario file");
  // Read in pieces up to the limit: a device or a pipe without end must not fill the memory.
  // A regular file's size is known, so its text takes one allocation, not a doubling string.
  std::string text;
  // The size is only a hint for the allocation. When it cannot be had or is over the limit nothing
  // is reserved, and the loop below does the real counting.
  if (const auto size = std::filesystem::file_size(path, ec); !ec && size <= kMaxScenarioBytes) {
    text.reserve(static_cast<std::size_t>(size));
  }
  char piece[65536];
  // The last piece is usually short, which makes read report failure although bytes arrived, so
  // gcount decides. A file of 70,000 bytes comes as 65,536 and then 4,464.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    // Checked before the piece is added, so `text` never grows past the limit, and a file of
    // exactly that size is accepted.
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxScenarioBytes) {
      throw ScenarioError(path + ": larger than the " + std::to_string(kMaxScenarioBytes >> 20) +
                          " MiB a scenario file may have");
    }
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  // The loop also ends on a read error, and bad() tells that from the normal end of the file.
  if (in.bad()) throw ScenarioError(path + ": cannot read the scenario file");
  // The file name without its folder and last extension is the default name: "/tmp/roaming.json"
  // gives "roaming".
  return ParseScenario(text, path, std::filesystem::path(path).stem().string());
}

}  // namespace netconnect::host
