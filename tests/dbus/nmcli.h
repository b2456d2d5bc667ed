#pragma once
// nmcli, the reference answers of the NetworkManager tests, on the bus DBUS_SYSTEM_BUS_ADDRESS names.

#include <cstdio>
#include <string>
#include <vector>

namespace netconnect::test {

// What nmcli prints for `args` on the private bus, line by line.
inline std::vector<std::string> Nmcli(const std::string& args) {
  std::vector<std::string> lines;
  FILE* pipe = popen(("/usr/bin/nmcli " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string all;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) all.append(chunk, n);
  pclose(pipe);
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start) lines.push_back(all.substr(start, end - start));
  }
  return lines;
}

// nmcli's terse fields, split at unescaped ':' and unescaped.
inline std::vector<std::string> TerseFields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (line[i] == ':') {
      fields.emplace_back();
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

}  // namespace netconnect::test
