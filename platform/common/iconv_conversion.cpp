#include "platform/common/iconv_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/common/utf16_le.h"

namespace netconnect::common {

namespace {

using netconnect::Utf16Char;
using netconnect::Utf16String;
using netconnect::Utf16View;

// Explicit byte order, so iconv neither writes nor expects a byte-order mark.
constexpr const char* kUtf16 = "UTF-16LE";

class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is iconv_open's failure value.
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `input`; `onInvalid(offset)` is asked, at each sequence iconv
  // refuses, how many input bytes to skip and appends its replacement to `out`.
  template <typename OnInvalid>
  bool Run(std::vector<char>& input, std::string& out, OnInvalid onInvalid) {
    char* in = input.data();
    std::size_t inLeft = input.size();
    bool flushing = false;
    char chunk[4096];
    while (true) {
      char* to = chunk;
      std::size_t toLeft = sizeof chunk;
      // Once the input is used up, a null input returns a stateful encoding to its initial shift.
      const std::size_t rc =
          flushing ? iconv(m_cd, nullptr, nullptr, &to, &toLeft) : iconv(m_cd, &in, &inLeft, &to, &toLeft);
      const int error = errno;
      out.append(chunk, static_cast<std::size_t>(to - chunk));
      if (rc != static_cast<std::size_t>(-1)) {
        if (flushing) return true;
        flushing = true;
        continue;
      }
      if (error == E2BIG) continue;
      if (flushing || (error != EILSEQ && error != EINVAL)) return false;
      const std::size_t skip = onInvalid(static_cast<std::size_t>(in - input.data()), out);
      in += skip;
      inLeft -= skip;
    }
  }

 private:
  iconv_t m_cd;
};

bool IsHigh(Utf16Char unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(Utf16Char unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<Utf16String> DecodeToUtf16(std::string_view bytes, const std::string& charset) {
  Converter converter(kUtf16, charset.c_str());
  if (!converter.Valid()) return std::nullopt;
  std::vector<char> input(bytes.begin(), bytes.end());
  std::string raw;
  const bool done = converter.Run(input, raw, [](std::size_t, std::string& out) {
    static constexpr Utf16Char kReplacement = 0xFFFD;
    out += PackUtf16Le(Utf16View(&kReplacement, 1));
    return std::size_t{1};
  });
  if (!done) return std::nullopt;
  return UnpackUtf16Le(raw.data(), raw.size());
}

std::optional<std::string> EncodeFromUtf16(Utf16View units, const std::string& charset) {
  Converter converter(charset.c_str(), kUtf16);
  if (!converter.Valid()) return std::nullopt;
  const std::string le = PackUtf16Le(units);
  std::vector<char> input(le.begin(), le.end());
  std::string out;
  const bool done = converter.Run(input, out, [&units](std::size_t offset, std::string& text) {
    const std::size_t i = offset / 2;
    text.push_back('?');
    // A whole pair the charset lacks is one character; a lone surrogate is skipped alone.
    const bool pair = i + 1 < units.size() && IsHigh(units[i]) && IsLow(units[i + 1]);
    return std::size_t{pair ? 4u : 2u};
  });
  if (!done) return std::nullopt;
  return out;
}

}  // namespace netconnect::common
