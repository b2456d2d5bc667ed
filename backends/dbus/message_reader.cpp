/*
 * Turns the wire form of a message into Values by recursive descent, then reshapes those Values
 * into nested maps. Read looks at the next type and either reads a basic value or hands over to
 * ReadContainer, which calls Read again for the contents, one level deeper. The read position
 * lives in the message itself, so the order of calls is the order of the data, and a failure
 * anywhere inside a value makes that whole value absent. The reshaping functions work on finished
 * Values and no longer need the message.
 */
#include "backends/dbus/message_reader.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace netconnect::backends::dbus {

namespace {

// Deeper than any daemon's real property; the bus itself allows 64 levels.
constexpr int kMaxDepth = 32;

// T must be the exact C type sd-bus writes for `type`: the call fills it through an untyped
// pointer, so a wrong width would overrun or half fill it.
template <typename T>
std::optional<T> ReadBasic(sd_bus_message* m, char type) {
  T value{};
  if (sd_bus_message_read_basic(m, type, &value) < 0) return std::nullopt;
  return value;
}

std::optional<Value> Read(sd_bus_message* m, int depth);

// The values of the container just entered, up to its end.
std::optional<Value::Array> ReadItems(sd_bus_message* m, int depth) {
  Value::Array items;
  for (;;) {
    const int more = sd_bus_message_at_end(m, 0);
    if (more < 0) return std::nullopt;
    // Only a proper end returns the items, so an empty container gives an empty array and not a
    // failure.
    if (more > 0) return items;
    auto item = Read(m, depth + 1);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
}

std::optional<Value> ReadContainer(sd_bus_message* m, char type, const char* contents, int depth) {
  // Bounds the recursion. Object-manager replies stay well below it: with the outer array of
  // a{oa{sa{sv}}} at depth 0, a plain property value is read at depth 7.
  if (depth >= kMaxDepth) return std::nullopt;
  if (type == SD_BUS_TYPE_ARRAY && std::strcmp(contents, "y") == 0) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(m, SD_BUS_TYPE_BYTE, &data, &size) < 0) return std::nullopt;
    // The bytes still belong to the message, so they are copied into the Value. The call above
    // consumed the whole array, which is why nothing is entered or exited here.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return Value(Value::Bytes(bytes, bytes + size));
  }
  if (sd_bus_message_enter_container(m, type, contents) <= 0) return std::nullopt;
  std::optional<Value> result;
  if (type == SD_BUS_TYPE_VARIANT) {
    result = Read(m, depth + 1);
  } else if (type == SD_BUS_TYPE_ARRAY && contents[0] == SD_BUS_TYPE_DICT_ENTRY_BEGIN) {
    // This branch is chosen by signature, not by contents, so an empty a{sv} still becomes a Dict
    // and Entries() is not null for it.
    Value::Dict entries;
    bool ok = true;
    while (ok && sd_bus_message_at_end(m, 0) == 0) {
      auto pair = Read(m, depth + 1);  // the dict entry, read as a two-item struct
      const Value::Array* kv = pair ? pair->Items() : nullptr;
      ok = kv != nullptr && kv->size() == 2;
      if (ok) entries.emplace_back((*kv)[0], (*kv)[1]);
    }
    if (ok) result = Value(std::move(entries));
  } else if (auto items = ReadItems(m, depth)) {
    result = Value(std::move(*items));
  }
  // Leaving the container moves the read position to the next sibling; without it the caller would
  // go on reading inside this one.
  if (!result || sd_bus_message_exit_container(m) < 0) return std::nullopt;
  return result;
}

std::optional<Value> Read(sd_bus_message* m, int depth) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) <= 0) return std::nullopt;
  switch (type) {
    case SD_BUS_TYPE_BOOLEAN:
      // sd-bus writes a boolean as an int, so it cannot be read straight into a bool.
      if (auto v = ReadBasic<int>(m, type)) return Value(*v != 0);
      return std::nullopt;
    case SD_BUS_TYPE_BYTE:
      if (auto v = ReadBasic<std::uint8_t>(m, type)) return Value(std::uint64_t{*v});
      return std::nullopt;
    case SD_BUS_TYPE_UINT16:
      if (auto v = ReadBasic<std::uint16_t>(m, type)) return Value(std::uint64_t{*v});
      return std::nullopt;
    case SD_BUS_TYPE_UINT32:
      if (auto v = ReadBasic<std::uint32_t>(m, type)) return Value(std::uint64_t{*v});
      return std::nullopt;
    case SD_BUS_TYPE_UINT64:
      if (auto v = ReadBasic<std::uint64_t>(m, type)) return Value(*v);
      return std::nullopt;
    case SD_BUS_TYPE_INT16:
      if (auto v = ReadBasic<std::int16_t>(m, type)) return Value(std::int64_t{*v});
      return std::nullopt;
    case SD_BUS_TYPE_INT32:
      if (auto v = ReadBasic<std::int32_t>(m, type)) return Value(std::int64_t{*v});
      return std::nullopt;
    case SD_BUS_TYPE_INT64:
      if (auto v = ReadBasic<std::int64_t>(m, type)) return Value(*v);
      return std::nullopt;
    case SD_BUS_TYPE_DOUBLE:
      if (auto v = ReadBasic<double>(m, type)) return Value(*v);
      return std::nullopt;
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_SIGNATURE:
      // The text belongs to the message; the copy lets the Value outlive it.
      if (auto v = ReadBasic<const char*>(m, type)) return Value(std::string(*v));
      return std::nullopt;
    case SD_BUS_TYPE_OBJECT_PATH:
      if (auto v = ReadBasic<const char*>(m, type)) return Value(ObjectPath{*v});
      return std::nullopt;
    case SD_BUS_TYPE_UNIX_FD:
      // A descriptor means nothing to a copy of properties; it stays the message's.
      if (ReadBasic<int>(m, type)) return Value();
      return std::nullopt;
    case SD_BUS_TYPE_ARRAY:
    case SD_BUS_TYPE_VARIANT:
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_DICT_ENTRY:
      return ReadContainer(m, type, contents, depth);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Value> ReadValue(sd_bus_message* message) { return message ? Read(message, 0) : std::nullopt; }

// A value that was read but holds nothing, such as a descriptor, does not stop the loop and keeps
// its place in the result.
std::vector<Value> ReadAll(sd_bus_message* message) {
  std::vector<Value> values;
  while (auto value = ReadValue(message)) values.push_back(std::move(*value));
  return values;
}

Properties PropertiesOf(const Value& dict) {
  Properties out;
  if (const auto* entries = dict.Entries()) {
    for (const auto& [key, value] : *entries) {
      // A name that occurs twice keeps its last value.
      if (auto name = key.String()) out[*name] = value;
    }
  }
  return out;
}

Interfaces InterfacesOf(const Value& dict) {
  Interfaces out;
  if (const auto* entries = dict.Entries()) {
    for (const auto& [key, value] : *entries) {
      // An interface without properties is kept, since its empty dictionary still has Entries(); a
      // value that is no dictionary is dropped.
      if (auto name = key.String(); name && value.Entries()) out[*name] = PropertiesOf(value);
    }
  }
  return out;
}

Objects ObjectsOf(const Value& dict) {
  Objects out;
  if (const auto* entries = dict.Entries()) {
    for (const auto& [key, value] : *entries) {
      // Object paths are stored as a type of their own, so String() would be absent here and every
      // object would be lost.
      if (auto path = key.Path(); path && value.Entries()) out[*path] = InterfacesOf(value);
    }
  }
  return out;
}

std::vector<std::string> StringsOf(const Value& array) {
  std::vector<std::string> out;
  if (const auto* items = array.Items()) {
    for (const auto& item : *items) {
      if (auto text = item.String()) out.push_back(std::move(*text));
    }
  }
  return out;
}

}  // namespace netconnect::backends::dbus
