#pragma once
// The network-interface back-end's state number for one line of `ip -o link` or
// `ip -o monitor link` ("3: v0@v1: <BROADCAST,MULTICAST,UP,LOWER_UP> ... state UP ..."),
// read from its flags and its operational state word as the back-end reads the kernel's.

#include <linux/if.h>

#include <cstdint>
#include <map>
#include <string>

#include "backends/ndis/link_state.h"

namespace netconnect::test {

inline std::uint8_t OperStateOfWord(const std::string& word) {
  static const std::map<std::string, std::uint8_t> kWords = {
      {"UP", IF_OPER_UP},           {"DOWN", IF_OPER_DOWN},       {"LOWERLAYERDOWN", IF_OPER_LOWERLAYERDOWN},
      {"DORMANT", IF_OPER_DORMANT}, {"TESTING", IF_OPER_TESTING}, {"NOTPRESENT", IF_OPER_NOTPRESENT}};
  const auto it = kWords.find(word);
  return it == kWords.end() ? static_cast<std::uint8_t>(IF_OPER_UNKNOWN) : it->second;
}

inline int NdisStateOfIpLine(const std::string& line) {
  const auto open = line.find('<');
  const auto close = line.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return -1;
  const std::string flags = "," + line.substr(open + 1, close - open - 1) + ",";
  const auto state = line.find(" state ");
  std::string word = state == std::string::npos ? "" : line.substr(state + 7);
  word = word.substr(0, word.find(' '));
  netconnect::backends::LinkFacts facts;
  facts.adminUp = flags.find(",UP,") != std::string::npos;
  facts.carrier = flags.find(",LOWER_UP,") != std::string::npos;
  facts.operState = OperStateOfWord(word);
  return netconnect::backends::NdisStateOf(facts);
}

}  // namespace netconnect::test
