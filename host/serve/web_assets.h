#pragma once
// The page's files, compiled into the binary: the page needs nothing from the network.

#include <string_view>
#include <vector>

namespace netconnect::host::serve {

struct Asset {
  const char* path;  // where it is served
  const char* contentType;
  std::string_view content;
};

std::vector<Asset> WebAssets();

}  // namespace netconnect::host::serve
