// param: reads a text into a parameter value of the given type and shows what the
// value holds: emptiness, length, text form, the binary form at the start of its
// buffer, and the bytes GetData hands a peer.
#include <netconnect/parameter/parameters.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "host/commands/commands.h"

namespace netconnect::host {

namespace {

// Values of the family have no virtual destructor: hold them by value, never delete
// one through a PARAMETER pointer.
using AnyParameter = std::variant<NUMERIC, HEX, REAL, STRING, BINARY, RANGE>;

struct ParamType {
  const char* name;
  AnyParameter (*make)();
};

template <typename T>
AnyParameter Make() {
  return AnyParameter(std::in_place_type<T>);
}

const ParamType kTypes[] = {{"numeric", Make<NUMERIC>}, {"hex", Make<HEX>},       {"real", Make<REAL>},
                            {"string", Make<STRING>},   {"binary", Make<BINARY>}, {"range", Make<RANGE>}};

// The binary form: the integer, double or pair for the fixed-size types, the bytes
// (and a STRING's NUL) for the others.
std::size_t BinaryFormSize(PARAMETER& value) {
  if (value.IsEmpty()) return 0;
  switch (value.TypeId()) {
    case 1:  // BINARY
      return value.GetLength();
    case 2:  // STRING: the text and its NUL
      return std::size_t{value.GetLength()} + 1;
    default:
      return 8;
  }
}

// What GetData writes into a peer's 1024-byte buffer: two calls over different fill
// bytes tell the written bytes from the untouched ones, whatever the type.
std::vector<unsigned char> DataForPeer(PARAMETER& value, bool& accepted) {
  std::vector<unsigned char> first(PARAMETER::kDataSize, 0x00);
  std::vector<unsigned char> second(PARAMETER::kDataSize, 0xFF);
  accepted = value.GetData(first.data(), PARAMETER::kDataSize);
  if (!accepted || !value.GetData(second.data(), PARAMETER::kDataSize)) return {};
  std::size_t written = PARAMETER::kDataSize;
  while (written > 0 && first[written - 1] == 0x00 && second[written - 1] == 0xFF) --written;
  first.resize(written);
  return first;
}

// The smallest capacity GetData accepts, or -1 when it refuses every one up to 1024.
long long SmallestCapacity(PARAMETER& value) {
  std::vector<unsigned char> buffer(PARAMETER::kDataSize);
  for (std::uint32_t capacity = 0; capacity <= PARAMETER::kDataSize; ++capacity) {
    if (value.GetData(buffer.data(), capacity)) return capacity;
  }
  return -1;
}

}  // namespace

int RunParam(Context& ctx) {
  const auto words = ctx.Args().Positionals();
  if (words.size() != 2) throw UsageError("param needs TYPE and TEXT (e.g. param real 1.5)");
  const ParamType* type = nullptr;
  for (const auto& t : kTypes) {
    if (words[0] == t.name) type = &t;
  }
  if (type == nullptr) {
    throw UsageError("unknown parameter type '" + words[0] +
                     "' (expected numeric, hex, real, string, binary or range)");
  }
  const std::string& text = words[1];
  AnyParameter holder = type->make();
  PARAMETER* const value = std::visit([](auto& v) -> PARAMETER* { return &v; }, holder);

  bool read = false;
  std::string refusal;
  try {
    read = value->FromString(text);
    if (!read) refusal = "FromString answered false";
  } catch (const std::out_of_range&) {
    refusal = "FromString threw std::out_of_range";
  }

  // Length and text first: REAL's GetData changes the length (and so its text).
  const bool empty = value->IsEmpty();
  const auto length = static_cast<long long>(value->GetLength());
  const std::string textForm = value->ToString();
  const std::string binaryForm = HexBytes(value->GetRawData(), BinaryFormSize(*value));
  bool accepted = false;
  const std::vector<unsigned char> data = DataForPeer(*value, accepted);

  const long long smallest = SmallestCapacity(*value);
  ctx.Out().Record({
      {"type", std::string(type->name)},
      {"type_id", static_cast<long long>(value->TypeId())},
      {"read", read},
      {"refusal", refusal.empty() ? FieldValue(nullptr) : FieldValue(refusal)},
      {"empty", empty},
      {"length", length},
      {"text", textForm},
      // A decimal text: the 64-bit value does not fit a JSON integer of ours.
      {"num_value", std::to_string(value->GetNumValue())},
      {"binary", binaryForm},
      {"get_data", accepted ? FieldValue(HexBytes(data.data(), data.size())) : FieldValue(nullptr)},
      {"get_data_bytes", static_cast<long long>(data.size())},
      {"get_data_min_capacity", smallest},
      {"length_after_get_data", static_cast<long long>(value->GetLength())},
  });
  if (read) return kExitOk;
  ctx.Out().Error("param: " + std::string(type->name) + " refuses the text" + (refusal.empty() ? "" : ": " + refusal),
                  kExitFalse);
  return kExitFalse;
}

}  // namespace netconnect::host
