#pragma once
// Names each case of a parameterised test after its `name` member, so that
// test lists and failures show what a case is about rather than its bytes.

#include <string>

#include <gtest/gtest.h>

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};
