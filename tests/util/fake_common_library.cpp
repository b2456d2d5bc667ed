/*
 * Defines the CGlobalFunction methods so that they follow a script and log their calls. A test
 * resets the shared Script, sets its answers, runs the code under test and then reads the calls
 * back. The text-returning methods go through Serve, which answers a null buffer with the scripted
 * size and otherwise checks and fills the buffer. GetSetting adds lengths that change between the
 * two steps.
 */
#include "tests/util/fake_common_library.h"

#include <netconnect/contracts/common_library.h>

namespace netconnect::test::fakecommon {

Script& State() {
  static Script script;
  return script;
}

void Reset() { State() = Script{}; }

namespace {

// A null pointer and an empty text are both logged as empty.
std::u16string Text(const unsigned short* p) {
  std::u16string text;
  if (p != nullptr) {
    while (*p != 0) text.push_back(static_cast<char16_t>(*p++));
  }
  return text;
}

std::u16string Text(const char* p) {
  std::u16string text;
  // The step through unsigned char stops sign extension: byte 0xE4 becomes 0x00E4, not 0xFFE4.
  if (p != nullptr) {
    while (*p != 0) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p++)));
  }
  return text;
}

// Reads one element past `size`: under AddressSanitizer that read fails unless the
// buffer really is one element longer than the size it came with.
template <typename Char>
int Serve(const char* op, std::vector<std::u16string> texts, Char* buffer, int size, Char fill) {
  Call call{op, buffer == nullptr, size, false, std::move(texts)};
  if (buffer == nullptr) {
    State().calls.push_back(call);
    return State().sizeAnswer;
  }
  call.zeroedThroughExtraElement = true;
  // The &= does not short-circuit, so the extra element is read even after a non-zero one was
  // found.
  for (int i = 0; i <= size; ++i) call.zeroedThroughExtraElement &= buffer[i] == Char{};
  State().calls.push_back(call);
  // No terminator is written. The text ends properly only if the caller zeroed the extra element.
  if (State().fillWholeSize) {
    for (int i = 0; i < size; ++i) buffer[i] = fill;
  }
  return size;
}

}  // namespace

}  // namespace netconnect::test::fakecommon

using netconnect::test::fakecommon::Serve;
using netconnect::test::fakecommon::State;
using netconnect::test::fakecommon::Text;

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  const int answer = Serve<unsigned short>("GetSetting", {Text(first), Text(second)}, buffer, size, 'v');
  if (buffer == nullptr) return answer;
  // Takes precedence over grownTo, and applies to fills alone because sizing has already returned.
  if (State().growsOnEveryFill) return size + 1;
  if (State().grownTo < 0) return answer;
  // Serve has filled the whole size, so the surplus is zeroed again. With size 9 and grownTo 4,
  // units 4 to 8 are cleared; with size 5 and grownTo 9 the loop does nothing and the answer is 9.
  for (int i = State().grownTo; i < size; ++i) buffer[i] = 0;
  return State().grownTo;
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  State().calls.push_back({"SetSetting", false, 0, false, {Text(first), Text(second), Text(value)}});
  return State().setAnswer;
}

int CGlobalFunction::MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int selector) {
  // The selector is logged as a one-unit text after the source, so tests can compare it through
  // texts.
  return Serve<unsigned short>("MultiByteToWideChar", {Text(source), std::u16string(1, char16_t(selector))}, buffer,
                               size, 'w');
}

int CGlobalFunction::WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int selector) {
  return Serve<char>("WideCharToMultiByte", {Text(source), std::u16string(1, char16_t(selector))}, buffer, size, 'n');
}

int CGlobalFunction::GetUserDataDirectory(unsigned short* buffer, int size) {
  return Serve<unsigned short>("GetUserDataDirectory", {}, buffer, size, 'd');
}
