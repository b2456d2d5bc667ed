// The AT channel against an arbitrary peer: the input is the byte stream a modem sends
// (echoes, unsolicited codes, stray final codes, partial lines), handed out in small
// chunks while a fixed script of commands runs, with idle reads between them.
// Properties: nothing crashes or hangs, and every answer handed back belongs to its
// command: each information line carries the command's own prefix (or, for a command of
// bare answers, no prefix and is no code), only a dial ends with a dial's final code, and
// no final code of a command is ever passed on as an unsolicited code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "backends/modem/at_answers.h"
#include "backends/modem/at_channel.h"
#include "fuzz/parameter_fuzz.h"

namespace {

using namespace netconnect::backends;

class FuzzLink final : public AtLink {
 public:
  explicit FuzzLink(std::string_view bytes) : m_bytes(bytes) {}
  PortResult Write(const std::string&, Clock::time_point, int) override { return PortResult::Ok; }
  // Chunks of 1 to 16 bytes, so that lines break anywhere; silence once all is read.
  PortResult Read(std::string& out, Clock::time_point, int) override {
    if (m_pos >= m_bytes.size()) return PortResult::Timeout;
    const std::size_t n = 1 + (m_pos * 7) % 16;
    out.append(m_bytes.substr(m_pos, n));
    m_pos += n;
    return PortResult::Ok;
  }
  bool Exhausted() const { return m_pos >= m_bytes.size(); }

 private:
  std::string_view m_bytes;
  std::size_t m_pos = 0;
};

struct Scripted {
  const char* command;
  AnswerForm form;
};

constexpr std::array<Scripted, 7> kScript = {{{"AT+CPIN?", AnswerForm::Prefixed},
                                              {"AT+CSQ", AnswerForm::Prefixed},
                                              {"AT+CIMI", AnswerForm::Bare},
                                              {"AT+CREG?", AnswerForm::Prefixed},
                                              {"ATD*99#", AnswerForm::Prefixed},
                                              {"AT+COPS=3,2", AnswerForm::Prefixed},
                                              {"AT+COPS?", AnswerForm::Prefixed}}};

bool IsCommandFinal(const std::string& line) {
  const auto final = FinalResultOf(line);
  return final && !final->DialOnly();
}

void CheckUnsolicited(AtChannel& channel) {
  for (const auto& line : channel.TakeUnsolicited()) {
    NC_FUZZ_CHECK(!line.empty());
    NC_FUZZ_CHECK(!IsCommandFinal(line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzLink link(std::string_view(reinterpret_cast<const char*>(data), size));
  AtChannel channel(link);
  for (std::size_t i = 0; i < 64 && !link.Exhausted(); ++i) {
    const Scripted& step = kScript[i % kScript.size()];
    const AtReply reply = channel.Command(step.command, std::chrono::seconds(1), step.form);
    const std::string prefix = OwnPrefixOf(step.command);
    NC_FUZZ_CHECK(reply.lines.size() <= 64);
    for (const auto& line : reply.lines) {
      NC_FUZZ_CHECK(!line.empty() && line.size() <= 2048);
      NC_FUZZ_CHECK(!FinalResultOf(line));
      const bool own = !prefix.empty() && StartsWithNoCase(line, prefix);
      NC_FUZZ_CHECK(own || (step.form == AnswerForm::Bare && !IsUnsolicited(line) &&
                            std::string_view("+^*$%#").find(line.front()) == std::string_view::npos));
    }
    if (reply.failure == AtReply::Failure::None && !IsDialCommand(step.command)) {
      NC_FUZZ_CHECK(!reply.final.DialOnly());
    }
    if (reply.failure != AtReply::Failure::None) NC_FUZZ_CHECK(channel.OutOfStep());
    CheckUnsolicited(channel);
    (void)channel.ReadIdle(AtLink::Clock::now(), -1);
    CheckUnsolicited(channel);
  }
  return 0;
}
