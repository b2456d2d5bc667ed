#include "parameter/text_forms.h"

#include <charconv>
#include <cstring>

namespace netconnect::param {

std::string_view RealText(RealArea& area, double value, int significant) {
  // The general format trims trailing zeros, so even 992 requested digits give at
  // most a double's 767 exact significant digits: the area always suffices.
  const auto result = std::to_chars(area, area + kRealArea, value, std::chars_format::general, significant);
  if (result.ec != std::errc()) return {};
  return {area, static_cast<std::size_t>(result.ptr - area)};
}

bool CopyText(std::string_view text, unsigned char* destination, std::uint32_t capacity) {
  if (text.size() > capacity) return false;
  std::memcpy(destination, text.data(), text.size());
  return true;
}

}  // namespace netconnect::param
