// ASCII-only case mapping of narrow strings in place.
#include <netconnect/util/string_helpers.h>

#include <exception>
#include <locale>

namespace {

// The classic locale's mapping is the standard one and changes only a-z / A-Z,
// whatever locale the hosting process has set.
template <typename Map>
bool MapAscii(std::string& text, Map map) {
  try {
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale::classic());
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x80) c = map(ctype, c);
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ToUpperString(std::string& text) {
  return MapAscii(text, [](const std::ctype<char>& ctype, char c) { return ctype.toupper(c); });
}

bool ToLowerString(std::string& text) {
  return MapAscii(text, [](const std::ctype<char>& ctype, char c) { return ctype.tolower(c); });
}
