#pragma once
// The sizing-then-filling pattern the common library wrappers share.
#include <cstddef>
#include <string>
#include <vector>

namespace netconnect::detail {

// `call(buffer, size)` is the common library operation with everything else bound.
// The buffer is one element longer than the size handed over and starts zeroed, so
// the text ends at the latest on that last element, whatever the library writes.
template <typename Text, typename Call>
Text CallWithZeroedBuffer(int size, Call call) {
  using Char = typename Text::value_type;
  if (size < 0) return Text();
  std::vector<Char> buffer(static_cast<std::size_t>(size) + 1, Char{});
  call(buffer.data(), size);
  return Text(buffer.data());
}

// Asks `call(nullptr, 0)` for the size, then fills a zeroed buffer of that size.
template <typename Text, typename Call>
Text SizeThenFill(Call call) {
  return CallWithZeroedBuffer<Text>(call(nullptr, 0), call);
}

}  // namespace netconnect::detail
