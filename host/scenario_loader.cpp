/*
 * Reads a scenario from a JSON file or text and turns it into the structure the simulated siblings
 * run on. LoadScenarioFile reads the bytes within a size limit, and ParseScenario parses them
 * while a ParsePosition follows along to catch duplicate keys. The finished document is then
 * walked by the Read functions through Node, which pairs each value with its path. Unknown keys
 * and wrong types are refused, while absent optional keys mostly leave the defaults of the
 * structures alone. Failures are reported as ScenarioError with the origin and, where known, the
 * place.
 */
#include "host/scenario_loader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace netconnect::host {

namespace {

using nlohmann::json;

// The operations of each sibling that a fault may name, as the siblings journal them.
const std::vector<std::string>& BackendOperations() {
  // ReadFaults compares names exactly, so an operation that is absent from this list is refused as
  // an unknown key, even if a sibling journals it.
  static const std::vector<std::string> ops = {
      "Connect",
      "Disconnect",
      "CancelConnect",
      "GetConnectStatus",
      "GetDeviceList",
      "RegisterNetConnectEvent",
      "UnRegisterNetConnectEvent",
      "IsReady",
      "status.Release",
      "status.MoveFirst",
      "status.MoveNext",
      "status.GetProfileName",
      "status.GetDeviceName",
      "status.GetConnectState",
      "status.GetConnectType",
      "status.GetSignalStrength",
      "devices.Release",
      "devices.MoveFirst",
      "devices.MoveNext",
      "devices.GetDeviceName",
      "devices.GetDeviceType",
      "devices.GetConnectState",
      "devices.GetConnectType",
      "devices.GetMac",
  };
  return ops;
}

// JSON Pointer uses "/" between tokens and "~" as its escape sign, so a key "a/b" becomes "a~1b"
// and "a~b" becomes "a~0b". Working one character at a time keeps the new "~" signs from being
// escaped again.
std::string EscapePointerToken(const std::string& token) {
  std::string out;
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Goes through JSON so that quotes and control characters in a key are escaped inside the message.
std::string Quoted(const std::string& text) { return json(text).dump(); }

// Names the value found for the "found ..." part of an error. Arrays and objects are only named by
// kind, since their content could be very long.
std::string Describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "the number " + value.dump();
    case json::value_t::string: {
      std::string text = value.dump();
      // Keeps the message short: 37 bytes and three dots make 40. The count includes the opening
      // quote, and the closing one is lost in a cut text.
      if (text.size() > 40) text = text.substr(0, 37) + "...";
      return "the string " + text;
    }
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// Lists the choices for a message: three names give "a", "b" or "c", and a single name stands
// alone.
std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " or " : ", ";
    out += Quoted(names[i]);
  }
  return out;
}

// A value inside the document together with its JSON Pointer, so every error says where.
class Node {
 public:
  // Keeps references to the value and the origin, so both must outlive the node; only the path is
  // its own. A child refers into the same document as its parent.
  Node(const json& value, std::string path, const std::string& origin)
      : m_value(value), m_path(std::move(path)), m_origin(origin) {}

  // For a value of the wrong kind or range: the message ends with what was found. FailWith is for
  // errors where the value itself says nothing, such as an unknown key.
  [[noreturn]] void Fail(const std::string& expected) const {
    throw ScenarioError(m_origin + ": at " + (m_path.empty() ? std::string("the top level") : m_path) + ": expected " +
                        expected + ", found " + Describe(m_value));
  }
  [[noreturn]] void FailWith(const std::string& message) const {
    throw ScenarioError(m_origin + ": at " + (m_path.empty() ? std::string("the top level") : m_path) + ": " + message);
  }

  const json& Value() const { return m_value; }
  bool IsNull() const { return m_value.is_null(); }

  // Checks this is an object holding only the keys named.
  void ExpectObject(const std::string& what, const std::vector<std::string>& allowed) const {
    if (!m_value.is_object()) Fail(what);
    for (const auto& [key, value] : m_value.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        // Goes through the child so that the reported path ends in the offending key and not in
        // the object around it.
        Child(key).FailWith("unknown key " + Quoted(key) + " (expected " + JoinQuoted(allowed) + ")");
      }
    }
  }
  void ExpectArray(const std::string& what) const {
    if (!m_value.is_array()) Fail(what);
  }

  // False for a value that is not an object, so it does not throw on a wrong type.
  bool Has(const std::string& key) const { return m_value.contains(key); }
  // at() throws a JSON exception for an absent key, not a ScenarioError, so callers check Has
  // first or take the key from the object itself.
  Node Child(const std::string& key) const {
    return Node(m_value.at(key), m_path + "/" + EscapePointerToken(key), m_origin);
  }
  Node Element(std::size_t index) const {
    return Node(m_value.at(index), m_path + "/" + std::to_string(index), m_origin);
  }
  std::size_t Size() const { return m_value.size(); }

  bool Bool() const {
    if (!m_value.is_boolean()) Fail("true or false");
    return m_value.get<bool>();
  }
  // Accepts whole numbers only: 5 passes, but 5.0 is stored as a floating-point number and is
  // refused. The limits must lie within int because the result is cast to it, and low must not be
  // above 0, since values stored as unsigned are compared with high alone.
  int Int(long long low = INT_MIN, long long high = INT_MAX) const {
    const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // The parser stores numbers without a minus sign as unsigned. They are compared as unsigned,
    // because a value above the long long range would turn negative in the signed branch below.
    if (m_value.is_number_unsigned()) {
      const auto v = m_value.get<unsigned long long>();
      if (v > static_cast<unsigned long long>(high)) Fail(range);
      return static_cast<int>(v);
    }
    if (!m_value.is_number_integer()) Fail(range);
    const auto v = m_value.get<long long>();
    if (v < low || v > high) Fail(range);
    return static_cast<int>(v);
  }
  std::string Text() const {
    if (!m_value.is_string()) Fail("a string");
    return m_value.get<std::string>();
  }

  // Optional members: the default stays when the key is absent.
  void Read(const std::string& key, bool& out) const {
    if (Has(key)) out = Child(key).Bool();
  }
  void Read(const std::string& key, int& out) const {
    if (Has(key)) out = Child(key).Int();
  }
  void Read(const std::string& key, std::string& out) const {
    if (Has(key)) out = Child(key).Text();
  }
  // A text that may be null: null sets `isNull`.
  void ReadNullable(const std::string& key, std::string& out, bool& isNull) const {
    // Three cases: an absent key leaves both outputs alone, null clears the text and sets the
    // flag, and a string sets the text and clears the flag, even if the flag was true by default.
    if (!Has(key)) return;
    const Node child = Child(key);
    if (child.IsNull()) {
      isNull = true;
      out.clear();
    } else {
      // Checked here because Text would fail with "a string" and not mention that null is accepted
      // too.
      if (!child.Value().is_string()) child.Fail("a string or null");
      out = child.Text();
      isNull = false;
    }
  }

 private:
  const json& m_value;
  std::string m_path;
  const std::string& m_origin;
};

// Reads an object such as {"Connect": "fail"} into a map from operation to fault. The caller
// passes the operations its sibling knows, and any other key is refused before the first fault is
// read.
netconnect::sim::FaultMap ReadFaults(const Node& node, const std::vector<std::string>& operations) {
  node.ExpectObject("an object of operation names and faults", operations);
  netconnect::sim::FaultMap faults;
  for (const auto& [op, value] : node.Value().items()) {
    const Node child = node.Child(op);
    // A value that is no string gives the empty text, which matches no kind and so ends in the
    // same error as a misspelt one.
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

// Every key is optional, and {} gives a record with the defaults of StatusRecord. Numbers are
// checked only for fitting an int, so a scenario may hold states and types that no back-end
// defines.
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
  // Only the address may be null here; for the device name and its type null is an error.
  node.ReadNullable("mac", r.mac, r.nullMac);
  node.Read("state", r.state);
  node.Read("type", r.type);
  return r;
}

std::vector<netconnect::sim::StatusRecord> ReadStatusList(const Node& node) {
  node.ExpectArray("an array of status records");
  std::vector<netconnect::sim::StatusRecord> records;
  // Records keep the order of the array, and an error carries the index, as in /wlan/status/1.
  for (std::size_t i = 0; i < node.Size(); ++i) records.push_back(ReadStatus(node.Element(i)));
  return records;
}

// Changes only what the node names and leaves the rest of b as it was. For the two lists, null and
// [] mean different things: null stores no list at all, [] stores a list without records, and an
// absent key keeps the default.
void ReadBackend(const Node& node, netconnect::sim::BackendScenario& b) {
  node.ExpectObject("a back-end description (an object)",
                    {"present", "ready", "connect_result", "disconnect_result", "status", "devices", "faults"});
  node.Read("present", b.present);
  node.Read("ready", b.ready);
  node.Read("connect_result", b.connectResult);
  node.Read("disconnect_result", b.disconnectResult);
  if (node.Has("status")) {
    const Node status = node.Child("status");
    if (status.IsNull()) {
      b.status = std::nullopt;
    } else {
      // Tested before ReadStatusList, whose own message would not say that null is possible as
      // well.
      if (!status.Value().is_array()) status.Fail("an array of status records or null");
      b.status = ReadStatusList(status);
    }
  }
  if (node.Has("devices")) {
    const Node devices = node.Child("devices");
    if (devices.IsNull()) {
      b.devices = std::nullopt;
    } else {
      if (!devices.Value().is_array()) devices.Fail("an array of device records or null");
      std::vector<netconnect::sim::DeviceRecord> records;
      for (std::size_t i = 0; i < devices.Size(); ++i) records.push_back(ReadDevice(devices.Element(i)));
      // Assigned as a whole once all records are read, so the list replaces the default instead of
      // adding to it.
      b.devices = std::move(records);
    }
  }
  if (node.Has("faults")) b.faults = ReadFaults(node.Child("faults"), BackendOperations());
}

// A text the sibling copies into a fixed buffer that must keep room for its terminator.
std::string ReadBoundedText(const Node& node, const std::string& key, std::size_t limit) {
  std::string text;
  node.Read(key, text);
  // The size counts bytes, so a character outside ASCII uses up more than one. Child can be called
  // here without Has: a text beyond the limit means the key was present.
  if (text.size() > limit) {
    node.Child(key).Fail("at most " + std::to_string(limit) +
                         " characters (use the fault \"garbage\" for an answer without terminator)");
  }
  return text;
}

// Reads one entry of the timeline, which needs a back-end and exactly one of state and message;
// the delay is optional.
netconnect::sim::TimelineEvent ReadEvent(const Node& node) {
  node.ExpectObject("a timeline event (an object)", {"delay_ms", "backend", "state", "message"});
  netconnect::sim::TimelineEvent e;
  // From 0 to 3,600,000 milliseconds, which is one hour.
  if (node.Has("delay_ms")) e.delayMs = node.Child("delay_ms").Int(0, 3'600'000);
  if (!node.Has("backend")) node.FailWith(R"(a timeline event needs "backend" ("dialup", "wlan" or "ndis"))");
  const Node backend = node.Child("backend");
  // As with fault kinds, a value that is no string becomes empty and is refused by the test that
  // follows.
  e.backend = backend.Value().is_string() ? backend.Text() : std::string();
  if (e.backend != "dialup" && e.backend != "wlan" && e.backend != "ndis") {
    backend.Fail(R"("dialup", "wlan" or "ndis")");
  }
  const bool state = node.Has("state");
  const bool message = node.Has("message");
  // Equal flags mean that both keys are present or both are missing; past this point state alone
  // tells which one it is.
  if (state == message) {
    node.FailWith(R"(a timeline event needs exactly one of "state" (an array of status records) and "message")");
  }
  if (state) {
    e.kind = netconnect::sim::TimelineEvent::Kind::State;
    // Null is refused here, as ReadStatusList wants an array, whereas a message may be null.
    e.records = ReadStatusList(node.Child("state"));
  } else {
    e.kind = netconnect::sim::TimelineEvent::Kind::Message;
    node.ReadNullable("message", e.message, e.nullMessage);
  }
  return e;
}

// Fills a default-constructed Scenario, so a section left out of the file keeps the defaults of
// that structure and not the values of DefaultScenario. Reading stops at the first error, and no
// partly filled scenario reaches the caller.
netconnect::sim::Scenario ReadScenario(const Node& root, const std::string& defaultName) {
  root.ExpectObject("a scenario (an object)",
                    {"name", "description", "dialup", "wlan", "ndis", "devicemgr", "sim", "netinfo", "timeline"});
  netconnect::sim::Scenario s;
  // Set before "name" is read, so a name in the document wins over the one passed in.
  if (!defaultName.empty()) s.name = defaultName;
  root.Read("name", s.name);
  root.Read("description", s.description);
  if (root.Has("dialup")) ReadBackend(root.Child("dialup"), s.dialup);
  if (root.Has("wlan")) ReadBackend(root.Child("wlan"), s.wlan);
  if (root.Has("ndis")) ReadBackend(root.Child("ndis"), s.ndis);
  if (root.Has("devicemgr")) {
    const Node node = root.Child("devicemgr");
    node.ExpectObject("the device manager's description (an object)", {"present", "faults"});
    node.Read("present", s.deviceMgr.present);
    if (node.Has("faults")) {
      // The device manager, SIM and network sections each accept faults only for their own
      // operations, not for those of the back-ends.
      s.deviceMgr.faults = ReadFaults(node.Child("faults"), {"RegisterDeviceMgrEvent", "UnRegisterDeviceMgrEvent"});
    }
  }
  if (root.Has("sim")) {
    const Node node = root.Child("sim");
    node.ExpectObject("the SIM's description (an object)", {"present", "imsi", "faults"});
    node.Read("present", s.sim.present);
    // 23 bytes and the terminator make 24; the network code below allows 7 and so makes 8.
    s.sim.imsi = ReadBoundedText(node, "imsi", 23);
    if (node.Has("faults")) s.sim.faults = ReadFaults(node.Child("faults"), {"GetIMSI"});
  }
  if (root.Has("netinfo")) {
    const Node node = root.Child("netinfo");
    node.ExpectObject("the network information's description (an object)", {"present", "network_code", "faults"});
    node.Read("present", s.netinfo.present);
    s.netinfo.networkCode = ReadBoundedText(node, "network_code", 7);
    if (node.Has("faults")) s.netinfo.faults = ReadFaults(node.Child("faults"), {"GetRegisteredNetwork"});
  }
  if (root.Has("timeline")) {
    const Node timeline = root.Child("timeline");
    timeline.ExpectArray("an array of timeline events");
    for (std::size_t i = 0; i < timeline.Size(); ++i) s.timeline.push_back(ReadEvent(timeline.Element(i)));
  }
  return s;
}

// Tracks where the parser is, so a key given twice is reported with its path (the
// JSON value itself would silently keep only the last one), and so is a number
// too large to hold, which nlohmann reports without a position.
class ParsePosition {
 public:
  // Holds a reference to the origin, which must live as long as the parse does.
  explicit ParsePosition(const std::string& origin) : m_origin(origin) {}

  // The parser calls this for each step in document order, and one frame is kept for every open
  // object or array. The result is true in all cases because false would make the parser drop the
  // value; a duplicate is reported by throwing.
  bool Event(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        m_frames.push_back({false, 0, {}, {}});
        break;
      case json::parse_event_t::array_start:
        m_frames.push_back({true, 0, {}, {}});
        break;
      case json::parse_event_t::key: {
        Frame& frame = m_frames.back();
        frame.key = parsed.get<std::string>();
        // insert reports false when the set already holds the key. Each object has a set of its
        // own, so the same key in two records is no duplicate.
        if (!frame.keys.insert(frame.key).second) {
          throw ScenarioError(m_origin + ": at " + Path() + ": key " + Quoted(frame.key) + " is given twice");
        }
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        // The frame goes first, so that ElementDone then counts the closed value in the array
        // around it and not in the value itself.
        m_frames.pop_back();
        ElementDone();
        break;
      case json::parse_event_t::value:
        ElementDone();
        break;
    }
    return true;
  }

  // The JSON Pointer of the value being read now.
  std::string Path() const {
    std::string path;
    for (const auto& frame : m_frames) {
      path += "/" + (frame.array ? std::to_string(frame.index) : EscapePointerToken(frame.key));
    }
    return path.empty() ? std::string("the top level") : path;
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
    std::set<std::string> keys;
  };
  void ElementDone() {
    // Moves on to the index of the next element. In an object nothing needs counting, since the
    // next key event replaces the key.
    if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().index;
  }
  const std::string& m_origin;
  std::vector<Frame> m_frames;
};

// nlohmann's message without its "[json.exception...] " id.
std::string WithoutId(const std::string& what) {
  // The id ends at the first "] ", and the two characters are skipped with it; a message without
  // them is returned unchanged.
  const auto close = what.find("] ");
  return close == std::string::npos ? what : what.substr(close + 2);
}

// "LINE:COLUMN" of a byte offset (nlohmann counts the byte it stopped at from 1).
std::string LineColumn(std::string_view text, std::size_t byte) {
  // Byte 4 means that three bytes come before the place: in "{\n x" these are the brace, the
  // newline and the blank, which gives 2:2. A byte of 0 and one past the end are brought into
  // range. Columns count bytes, not characters.
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// nlohmann's message without its id and position prefix: "syntax error while parsing ...".
std::string SyntaxMessage(const std::string& what) {
  // The id spells parse_error with an underscore, so this finds the message proper. The text up to
  // the next ": " holds the library's own position, which ParseScenario replaces with LineColumn.
  const auto at = what.find("parse error");
  if (at == std::string::npos) return what;
  const auto colon = what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

// Parses the text and then checks its content; origin only labels the errors. The handlers for
// parse_error and out_of_range must stay above json::exception, their base class, or the place of
// the error would be lost.
netconnect::sim::Scenario ParseScenario(std::string_view text, const std::string& origin,
                                        const std::string& defaultName) {
  json document;
  ParsePosition position(origin);
  try {
    document = json::parse(text.begin(), text.end(), [&position](int, json::parse_event_t event, json& parsed) {
      return position.Event(event, parsed);
    });
  } catch (const json::parse_error& e) {
    throw ScenarioError(origin + ":" + LineColumn(text, e.byte) + ": " + SyntaxMessage(e.what()));
  } catch (const json::out_of_range& e) {
    // The position still stands at the value that did not fit, so its path can be given although
    // the exception has none.
    throw ScenarioError(origin + ": at " + position.Path() + ": " + WithoutId(e.what()));
  } catch (const json::exception& e) {
    throw ScenarioError(origin + ": " + WithoutId(e.what()));
  }
  // The nodes refer to document, which lives until ReadScenario has returned a scenario with
  // copies of its own.
  return ReadScenario(Node(document, "", origin), defaultName);
}

netconnect::sim::Scenario LoadScenarioFile(const std::string& path) {
  std::error_code ec;
  // The form with an error code does not throw. If the path cannot be examined the answer is
  // false, and opening the file then reports the failure.
  if (std::filesystem::is_directory(path, ec)) throw ScenarioError(path + ": is a folder, not a scenario file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot open the scenario file");
  // Read in pieces up to the limit: a device or a pipe without end must not fill the memory.
  std::string text;
  char piece[65536];
  // The last piece is usually short: read then reports failure, but gcount is above 0 and the
  // bytes are still taken. The next round gets 0 bytes and ends the loop.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    // Tested before the append, so the text never grows beyond the limit; a file of exactly
    // kMaxScenarioBytes is accepted.
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxScenarioBytes) {
      throw ScenarioError(path + ": larger than the " + std::to_string(kMaxScenarioBytes >> 20) +
                          " MiB a scenario file may have");
    }
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  // The end of the file sets only the eof and fail bits, so bad means a real read error, which
  // must not pass as a shorter file.
  if (in.bad()) throw ScenarioError(path + ": cannot read the scenario file");
  std::string name = path;
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  // Removes the last extension: scenarios/faulty-wlan.json gives "faulty-wlan", and a.b.json gives
  // "a.b". A dot in first place is kept, as the name would otherwise be empty.
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return ParseScenario(text, path, name);
}

}  // namespace netconnect::host
