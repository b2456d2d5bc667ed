#pragma once
// Internal to the parameter family: typed access to the start of a value's buffer.
// memcpy keeps the access free of aliasing and alignment assumptions.

#include <cstring>
#include <type_traits>

namespace netconnect::param {

template <typename T>
T LoadRaw(const unsigned char* bytes) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void StoreRaw(unsigned char* bytes, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace netconnect::param
