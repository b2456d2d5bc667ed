// First form of the settings store and conversions: in memory and UTF-8 only.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "plugin/contracts/common_library.h"
#include "plugin/utf16_string.h"

namespace {

using netconnect::Utf16String;

// Held for the whole of GetSetting and SetSetting, the copy out included, because the found value
// is still a reference into the map.
std::mutex g_settingsMutex;
std::map<std::pair<Utf16String, Utf16String>, Utf16String>& Settings() {
  static std::map<std::pair<Utf16String, Utf16String>, Utf16String> settings;
  return settings;
}

// Null becomes the empty string, so a null and an empty key name the same entry.
Utf16String Text(const unsigned short* p) { return p ? Utf16String(p) : Utf16String(); }

// Sizing call (null buffer) answers the full length; otherwise at most size elements are written.
template <typename Text, typename Char>
int CopyOut(const Text& value, Char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return static_cast<int>(value.size());
  // A value of 5 units with size 3 writes 3 and returns 3; no terminator is added.
  const auto n = std::min(value.size(), static_cast<std::size_t>(size));
  std::copy_n(value.data(), n, buffer);
  return static_cast<int>(n);
}

}  // namespace

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  std::lock_guard lock(g_settingsMutex);
  // Uses find, as operator[] would insert an empty entry for each unknown key.
  auto it = Settings().find({Text(first), Text(second)});
  // A stored empty value also gives 0, so the result cannot tell it from a missing one.
  if (it == Settings().end()) return 0;
  return CopyOut(it->second, buffer, size);
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  std::lock_guard lock(g_settingsMutex);
  // Inserts or overwrites; a null value stores an empty string and does not erase the entry.
  Settings()[{Text(first), Text(second)}] = Text(value);
  return true;
}

int CGlobalFunction::MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int /*selector*/) {
  if (source == nullptr) return 0;
  return CopyOut(netconnect::FromUtf8(source), buffer, size);
}

int CGlobalFunction::WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int /*selector*/) {
  if (source == nullptr) return 0;
  return CopyOut(netconnect::ToUtf8(source), buffer, size);
}

int CGlobalFunction::GetUserDataDirectory(unsigned short* buffer, int size) {
  const char* home = std::getenv("HOME");
  const auto dir = netconnect::FromUtf8(std::string(home ? home : "/tmp") + "/.local/share");
  if (buffer == nullptr || size <= 0) return static_cast<int>(dir.size());
  // One element is kept for the terminator. "/tmp/.local/share" has 17 units, which is what the
  // sizing call answers, so the caller must pass 18 to get it whole; size 17 yields 16 units and
  // the terminator.
  const auto n = std::min(dir.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(dir.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}
