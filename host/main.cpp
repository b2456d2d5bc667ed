#include <string>
#include <vector>

#include "host/command.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  return netconnect::host::RunCommandLine(words);
}
