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
  // GetSetting only: when >= 0, the value's length by the time a filling call comes (it
  // grew after sizing): a fill writes min(size, grownTo) units and answers grownTo.
  int grownTo = -1;
  bool growsOnEveryFill = false;  // each fill answers one more than the room it was given
  std::vector<Call> calls;
};

Script& State();
void Reset();

}  // namespace netconnect::test::fakecommon
