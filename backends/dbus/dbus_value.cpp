/*
 * Typed readers over the variant inside a Value: they test which alternative is held and convert
 * nothing, so a caller must ask for the very type the message was stored as.
 */
#include "backends/dbus/dbus_value.h"

namespace netconnect::backends::dbus {

namespace {

// A mismatch gives nullopt even where a conversion would fit: Unsigned() on a positive number
// stored as int64 is absent.
template <typename T, typename Storage>
std::optional<T> Get(const Storage& storage) {
  if (const T* value = std::get_if<T>(&storage)) return *value;
  return std::nullopt;
}

}  // namespace

std::optional<bool> Value::Bool() const { return Get<bool>(m_storage); }
std::optional<std::uint64_t> Value::Unsigned() const { return Get<std::uint64_t>(m_storage); }
std::optional<std::int64_t> Value::Signed() const { return Get<std::int64_t>(m_storage); }
std::optional<std::string> Value::String() const { return Get<std::string>(m_storage); }

std::optional<std::string> Value::Path() const {
  if (const auto* path = std::get_if<ObjectPath>(&m_storage)) return path->value;
  return std::nullopt;
}

// These three point into this Value, so the pointer must not outlive it or an assignment to it.
const Value::Bytes* Value::ByteArray() const { return std::get_if<Bytes>(&m_storage); }
const Value::Array* Value::Items() const { return std::get_if<Array>(&m_storage); }
const Value::Dict* Value::Entries() const { return std::get_if<Dict>(&m_storage); }

std::vector<std::string> Value::Paths() const {
  std::vector<std::string> paths;
  if (const Array* items = Items()) {
    for (const Value& item : *items) {
      if (auto path = item.Path()) paths.push_back(std::move(*path));
    }
  }
  return paths;
}

// A linear scan in which the first match wins; keys of another type, object paths included, are
// skipped.
const Value* Value::Find(std::string_view key) const {
  if (const Dict* entries = Entries()) {
    for (const auto& [k, v] : *entries) {
      if (const auto* text = std::get_if<std::string>(&k.m_storage); text != nullptr && *text == key) return &v;
    }
  }
  return nullptr;
}

}  // namespace netconnect::backends::dbus
