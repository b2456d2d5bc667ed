// The host's text helpers on arbitrary bytes: FromUtf8, ToUtf8 and JsonEscape.
// Properties: conversion never fails, one round trip reaches a fixed point, valid
// UTF-8 and well-formed UTF-16 survive a round trip unchanged, unpaired surrogates
// become U+FFFD, and JsonEscape always gives one JSON string that reads back as the
// text (invalid UTF-8 replaced) with no raw control character in it.
#include <netconnect/utf16_string.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/parameter_fuzz.h"
#include "fuzz/utf16_units.h"
#include "host/cli/output.h"

namespace {

using netconnect::FromUtf8;
using netconnect::ToUtf8;
using netconnect::Utf16String;

// The units with every unpaired surrogate replaced: what a UTF-8 round trip keeps.
Utf16String WellFormed(const Utf16String& units) { return netconnect::fuzz::LoneSurrogatesAs(units, 0xFFFD); }

void CheckUtf8Side(const std::string& bytes) {
  const Utf16String units = FromUtf8(bytes);
  NC_FUZZ_CHECK(units.size() <= bytes.size());
  NC_FUZZ_CHECK(WellFormed(units) == units);  // FromUtf8 never makes an unpaired surrogate
  const std::string back = ToUtf8(units);
  NC_FUZZ_CHECK(FromUtf8(back) == units);  // the round trip is a fixed point
  NC_FUZZ_CHECK(ToUtf8(FromUtf8(back)) == back);
  const bool valid = units.find(0xFFFD) == Utf16String::npos;
  if (valid) NC_FUZZ_CHECK(back == bytes);  // valid UTF-8 without U+FFFD survives unchanged
}

void CheckUtf16Side(const std::uint8_t* data, std::size_t size) {
  Utf16String units;
  for (std::size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<std::uint16_t>(data[i] | data[i + 1] << 8));
  NC_FUZZ_CHECK(FromUtf8(ToUtf8(units)) == WellFormed(units));
}

void CheckJson(const std::string& bytes) {
  const std::string escaped = netconnect::host::JsonEscape(bytes);
  for (const char c : escaped) NC_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  const auto parsed = nlohmann::json::parse(escaped, nullptr, false);
  NC_FUZZ_CHECK(parsed.is_string());
  const auto& text = parsed.get_ref<const std::string&>();
  NC_FUZZ_CHECK(ToUtf8(FromUtf8(text)) == text);  // what it reads back is valid UTF-8
  if (ToUtf8(FromUtf8(bytes)) == bytes) NC_FUZZ_CHECK(text == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf8Side(bytes);
  CheckUtf16Side(data, size);
  CheckJson(bytes);
  return 0;
}
