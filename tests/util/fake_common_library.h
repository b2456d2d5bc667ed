#pragma once
// A scripted stand-in for CGlobalFunction, defined in the test program so that the
// plugin's calls bind to it instead of libCommon's (the executable's definitions
// come first in the dynamic linker's search). It records every call and checks the
// buffers it is handed.
#include <string>
#include <vector>

namespace netconnect::test::fakecommon {

struct Call {
  std::string op;
  bool nullBuffer = false;
  int size = 0;
  // Every element from 0 to size (one past what the size names) was 0 on entry.
  bool zeroedThroughExtraElement = false;
  std::vector<std::u16string> texts;  // the NUL-terminated texts it was given
};

struct Script {
  int sizeAnswer = 0;         // what a sizing call answers
  bool fillWholeSize = true;  // a filling call writes `size` non-zero elements, no terminator
  bool setAnswer = true;
  std::vector<Call> calls;
};

Script& State();
void Reset();

}  // namespace netconnect::test::fakecommon
