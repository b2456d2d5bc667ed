// MyWideCharToMultiByte and MyMultiByteToWideChar over the common library's conversions.
#include <netconnect/contracts/common_library.h>
#include <netconnect/util/common_wrappers.h>

#include "util/zeroed_buffer.h"

using netconnect::Utf16String;

std::string MyWideCharToMultiByte(const unsigned short* text, int selector) {
  // The callback only binds the text and selector; SizeThenFill supplies the buffer and its size.
  // A null text is passed on as it is.
  return netconnect::detail::SizeThenFill<std::string>(
      [&](char* buffer, int size) { return CGlobalFunction::WideCharToMultiByte(text, buffer, size, selector); });
}

Utf16String MyMultiByteToWideChar(const char* text, int selector) {
  // Same scheme in the other direction, with the buffer counted in 16-bit units.
  return netconnect::detail::SizeThenFill<Utf16String>([&](unsigned short* buffer, int size) {
    return CGlobalFunction::MultiByteToWideChar(text, buffer, size, selector);
  });
}
