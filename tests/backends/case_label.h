#pragma once
// The name printer of every parameterised table here: the case's own label, made a
// valid test name.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace netconnect::test {

struct CaseLabel {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.label;
    for (char& c : name) {
      if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
  }
};

}  // namespace netconnect::test
