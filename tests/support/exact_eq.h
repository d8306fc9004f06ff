#pragma once
// Exact comparisons of doubles whose failure prints both values with all
// their digits (GoogleTest's EXPECT_EQ prints six, so that two values a
// decimetre apart can look the same): EXPECT_EXACT_EQ(a, b) asserts a == b,
// as EXPECT_EQ does, and nothing looser.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/case_print.h"

namespace vorn::testing {

struct Exact {
  double value;
  friend bool operator==(Exact a, Exact b) { return a.value == b.value; }
  friend std::ostream& operator<<(std::ostream& os, Exact e) { return os << all_digits(e.value); }
};

inline Exact exact(double value) { return {value}; }

}  // namespace vorn::testing

#define EXPECT_EXACT_EQ(a, b) EXPECT_EQ(::vorn::testing::exact(a), ::vorn::testing::exact(b))
#define ASSERT_EXACT_EQ(a, b) ASSERT_EQ(::vorn::testing::exact(a), ::vorn::testing::exact(b))
