#include <netconnect/util/quotation_marks.h>

std::string AddDoubleQuotationMarks(const char* text) {
  std::string quoted = "\"";
  if (text != nullptr) quoted += text;
  quoted += '"';
  return quoted;
}

std::string TakeOutDoubleQuotationMarks(const std::string& text) {
  if (text.empty() || text.front() != '"' || text.back() != '"') return text;
  // One mark alone both opens and closes: nothing is left between.
  if (text.size() == 1) return std::string();
  return text.substr(1, text.size() - 2);
}
