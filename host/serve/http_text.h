#pragma once
// The two text rules HTTP fields share: names, schemes and media types compare without
// regard to case, and values lose the spaces and tabs around them.

#include <string_view>

namespace netconnect::host::serve {

// ASCII only, as HTTP's tokens are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Without leading and trailing spaces and tabs.
std::string_view TrimSpace(std::string_view text);

}  // namespace netconnect::host::serve
