#pragma once
// The event objects of a --json stream (watch, record), with the members named taken out:
// what two runs of the same events may differ in by nature, such as the times.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace netconnect::test {

inline std::vector<nlohmann::json> StreamEvents(const std::string& out, std::initializer_list<const char*> without) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object() || !event.contains("event")) continue;
    for (const char* key : without) event.erase(key);
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace netconnect::test
