#pragma once
// One value read from a D-Bus message, of any type a daemon sends: the basic types,
// byte arrays (kept apart, since SSIDs and addresses travel as `ay`), other arrays,
// structs (as arrays) and dictionaries. The typed readers answer absent when the value
// has another type, so a property a daemon sends with the wrong type reads as missing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace netconnect::backends::dbus {

struct ObjectPath {
  std::string value;
  bool operator==(const ObjectPath&) const = default;
};

class Value {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Array = std::vector<Value>;
  using Dict = std::vector<std::pair<Value, Value>>;
  // Signed integers of every width as int64, unsigned ones (bytes included) as uint64.
  using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, ObjectPath,
                               Bytes, Array, Dict>;

  Value() = default;
  template <typename T>
  explicit Value(T value) : m_storage(std::move(value)) {}

  bool Absent() const { return std::holds_alternative<std::monostate>(m_storage); }
  std::optional<bool> Bool() const;
  std::optional<std::uint64_t> Unsigned() const;
  std::optional<std::int64_t> Signed() const;
  std::optional<std::string> String() const;
  std::optional<std::string> Path() const;
  const Bytes* ByteArray() const;
  const Array* Items() const;
  const Dict* Entries() const;
  // The object paths of an array of paths; empty for anything else.
  std::vector<std::string> Paths() const;
  // The value under a string key of a dictionary; null when absent or not a dictionary.
  const Value* Find(std::string_view key) const;

  bool operator==(const Value&) const = default;

 private:
  Storage m_storage;
};

}  // namespace netconnect::backends::dbus
