#pragma once
// How a failed expectation shows a Result: its value, or the reason it has none.
#include <gtest/gtest.h>
#include <netconnect/util/result.h>

#include <ostream>

namespace netconnect {

inline void PrintTo(const Failure& failure, std::ostream* os) {
  *os << "failure " << failure.code << " (" << failure.text << ")";
}

template <typename T, typename E>
void PrintTo(const Result<T, E>& result, std::ostream* os) {
  if (result) {
    *os << ::testing::PrintToString(*result);
  } else {
    *os << ::testing::PrintToString(result.Error());
  }
}

}  // namespace netconnect
