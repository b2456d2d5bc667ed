// AddDoubleQuotationMarks and TakeOutDoubleQuotationMarks on arbitrary bytes: adding
// wraps without looking inside, taking out removes exactly one enclosing pair, and
// taking out undoes adding for every text.
#include <netconnect/util/quotation_marks.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/parameter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The whole input, NULs included, as a narrow string.
  const std::string out = TakeOutDoubleQuotationMarks(bytes);
  const bool enclosed = !bytes.empty() && bytes.front() == '"' && bytes.back() == '"';
  if (!enclosed) {
    NC_FUZZ_CHECK(out == bytes);
  } else if (bytes.size() == 1) {
    NC_FUZZ_CHECK(out.empty());
  } else {
    NC_FUZZ_CHECK(out == bytes.substr(1, bytes.size() - 2));
  }

  // Up to the first NUL, as a C text.
  const std::string text = bytes.c_str();
  const std::string quoted = AddDoubleQuotationMarks(text.c_str());
  NC_FUZZ_CHECK(quoted.size() == text.size() + 2);
  NC_FUZZ_CHECK(quoted.front() == '"' && quoted.back() == '"');
  NC_FUZZ_CHECK(quoted.compare(1, text.size(), text) == 0);
  NC_FUZZ_CHECK(TakeOutDoubleQuotationMarks(quoted) == text);
  NC_FUZZ_CHECK(TakeOutDoubleQuotationMarks(TakeOutDoubleQuotationMarks(AddDoubleQuotationMarks(quoted.c_str()))) ==
                text);
  return 0;
}
