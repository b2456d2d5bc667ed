// The AT answer readers on arbitrary modem output, split into lines as the channel
// splits it. Properties: nothing crashes or throws, and what a reader accepts keeps its
// promises (an IMSI of 5 to 15 digits, an operator code of 5 or 6, a registration state
// of at most 10, a signal percent from -1 to 100).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backends/modem/at_answers.h"
#include "backends/modem/at_fields.h"
#include "fuzz/parameter_fuzz.h"

namespace {

bool Digits(const std::string& text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace netconnect::backends;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= bytes.size();) {
    const auto end = bytes.find_first_of("\r\n", start);
    const auto line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (const auto imsi = ImsiOf(lines)) NC_FUZZ_CHECK(Digits(*imsi, 5, 15));
  for (const auto& line : lines) {
    (void)IsUnsolicited(line);
    if (const auto final = FinalResultOf(line)) NC_FUZZ_CHECK(final->code >= -1 && final->code <= 65535);
    if (const auto answer = OperatorOf(line)) {
      NC_FUZZ_CHECK(answer->mode >= 0 && answer->mode <= 4);
      if (const auto code = OperatorCodeOf(*answer)) NC_FUZZ_CHECK(Digits(*code, 5, 6));
    }
    if (const auto reg = RegistrationOf(line)) NC_FUZZ_CHECK(reg->stat >= 0 && reg->stat <= 10);
    if (const auto signal = SignalOf(line)) {
      const int percent = SignalPercent(signal->rssi);
      NC_FUZZ_CHECK(percent >= -1 && percent <= 100);
    }
    (void)PinStateOf(line);
    if (const auto read = ReadAtLine(line)) {
      for (const auto& field : read->fields) {
        (void)field.Number();
        (void)field.Text();
        if (const auto range = field.Range()) NC_FUZZ_CHECK(range->first >= 0 && range->second >= 0);
      }
    }
  }
  (void)SolicitedRegistrationOf(lines);
  return 0;
}
