// convert: 8-bit text to UTF-16 units through the plugin's code-page wrappers, and back.
#include <netconnect/utf16_string.h>
#include <netconnect/util/common_wrappers.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "host/commands/commands.h"
#include "parameter/hex_digit.h"

namespace netconnect::host {

namespace {

// "d6d0 ce c4" -> the four bytes; blanks between bytes are allowed.
std::string FromHex(const std::string& text) {
  // high holds the first digit of a pair, or -1 between bytes: in "d6" it becomes 13, then the
  // byte is 13 * 16 + 6 = 214.
  std::string bytes;
  int high = -1;
  for (char c : text) {
    // A blank is skipped only between bytes; inside a pair, as in "d 6", it goes on to the digit
    // test.
    if (c == ' ' && high < 0) continue;
    const int digit = param::HexDigitValue(c);
    if (digit == param::kNotHexDigit)
      throw UsageError("--hex takes hexadecimal bytes such as d6d0cec4, not '" + text + "'");
    if (high < 0) {
      high = digit;
      continue;
    }
    const int byte = high * 16 + digit;
    // RunConvert hands the bytes on through c_str(), which carries no length.
    if (byte == 0) throw UsageError("--hex: a 00 byte would end the text");
    bytes.push_back(static_cast<char>(byte));
    high = -1;
  }
  // An odd count of digits leaves one waiting: "d6d" ends with high at 13.
  if (high >= 0) throw UsageError("--hex needs two digits per byte");
  return bytes;
}

std::string Hex(const std::string& bytes) {
  return HexBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Units(const netconnect::Utf16String& units) {
  std::string out;
  // Room for a blank, four digits and the NUL; a 16-bit unit needs no more.
  char cell[6];
  for (auto unit : units) {
    std::snprintf(cell, sizeof cell, out.empty() ? "%04X" : " %04X", unit);
    out += cell;
  }
  return out;
}

// Selector 0 is the locale's own encoding: the user's, not the "C" a program starts in.
class UserLocale {
 public:
  UserLocale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, since a later setlocale may overwrite the string it returned.
    m_saved = current ? current : "C";
    std::setlocale(LC_CTYPE, "");
  }
  ~UserLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

 private:
  std::string m_saved;
};

}  // namespace

int RunConvert(Context& ctx) {
  const auto selector = ctx.Args().Number("--selector");
  const bool hex = ctx.Args().Flag("--hex");
  const auto words = ctx.Args().Positionals();
  if (!selector) throw UsageError("convert needs --selector N (65001 UTF-8, 1252, 936, 932, 0 the locale's)");
  // Tested as a long long, before the cast to int below could change the value.
  if (*selector < INT32_MIN || *selector > INT32_MAX) throw UsageError("--selector is out of range");
  if (words.size() != 1) throw UsageError("convert needs one TEXT (quote a text with blanks)");
  const std::string input = hex ? FromHex(words[0]) : words[0];
  const int code = static_cast<int>(*selector);

  netconnect::Utf16String units;
  std::string back;
  {
    // Both conversions run under the user's locale, as selector 0 needs, and the block restores
    // the old one before anything is printed. setlocale acts on the whole process, so the scope is
    // kept short.
    UserLocale locale;
    units = MyMultiByteToWideChar(input.c_str(), code);
    back = MyWideCharToMultiByte(units.c_str(), code);
  }
  const bool roundTrip = back == input;
  // Bytes of another encoding are shown in hex only: raw, they could upset a terminal,
  // and they are not text JSON can carry.
  const std::string backAsUtf8 = netconnect::ToUtf8(netconnect::FromUtf8(back));
  // Decoding and encoding again returns the same bytes only for valid UTF-8. The bytes d6 d0 are
  // not, as d0 cannot follow d6, so they are shown in hex only.
  const bool backIsUtf8 = backAsUtf8 == back;
  FieldValue backText = backAsUtf8;
  if (!backIsUtf8) backText = ctx.Out().Human() ? FieldValue(std::string("(not UTF-8: see back_hex)")) : nullptr;
  ctx.Out().Record({{"selector", static_cast<long long>(code)},
                    {"input_hex", Hex(input)},
                    {"units", Units(units)},
                    {"unit_count", static_cast<long long>(units.size())},
                    {"text", netconnect::ToUtf8(units)},
                    {"back", backText},
                    {"back_hex", Hex(back)},
                    {"round_trip", roundTrip}});
  if (roundTrip) return kExitOk;
  // No units from a non-empty text means the code page converted nothing at all; otherwise
  // something changed on the way there or back.
  ctx.Out().Error(units.empty() && !input.empty()
                      ? "convert: code page " + std::to_string(code) + " converts nothing (65001, 1252, 936, 932 or 0)"
                      : "convert: the text did not come back byte for byte from code page " + std::to_string(code),
                  kExitFalse);
  return kExitFalse;
}

}  // namespace netconnect::host
