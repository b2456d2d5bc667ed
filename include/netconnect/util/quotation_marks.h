#pragma once
// Adding and removing the double quotation marks around a text.
#include <netconnect/export.h>

#include <string>

// A double quotation mark, the text, and another; the text is not inspected, so marks
// already in it stay unescaped. A null pointer counts as an empty text: two marks.
NETCONNECT_API std::string AddDoubleQuotationMarks(const char* text);

// Without its first and last characters when both are double quotation marks;
// otherwise a copy. Only that one pair goes; a text of one mark alone gives an
// empty text. TakeOutDoubleQuotationMarks(AddDoubleQuotationMarks(t)) == t for every t.
NETCONNECT_API std::string TakeOutDoubleQuotationMarks(const std::string& text);
