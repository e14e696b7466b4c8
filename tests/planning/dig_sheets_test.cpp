/*
 * Tests `NumberRanges`, which writes a list of numbers in ascending order with duplicates merged.
 * Each run of two or more consecutive numbers becomes "first–last" with an en dash, and items are
 * joined by ", ".
 */
#include "planning/dig_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tubalis {
namespace {

// Both ends are included; first greater than last gives an empty list.
std::vector<int> Consecutive(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// `a` is taken by value, so the caller's vector is left unchanged.
std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RangesCase {
  std::vector<int> numbers;
  std::string_view expected;
};

// A run of two is already shorter as a range: "5–6" against "5, 6".
TEST(NumberRanges, WritesRunsOfConsecutiveNumbersAsRanges) {
  // {10, 9, 1} shows sorting and {4, 4, 5, 4} shows duplicates merged into "4–5"; an empty list
  // gives an empty string.
  const RangesCase cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{3, 5}, "3, 5"},
      {{5, 6}, "5–6"},
      {{9, 10}, "9–10"},
      {{10, 9, 1}, "1, 9–10"},
      {{4, 4, 5, 4}, "4–5"},
      {Joined({2094}, Consecutive(2055, 2092)), "2055–2092, 2094"},
      {Joined(Consecutive(1, 20), Consecutive(22, 41)), "1–20, 22–41"},
      {{1, 3, 4, 5, 7, 9, 10}, "1, 3–5, 7, 9–10"},
  };
  for (const RangesCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(NumberRanges(c.numbers), c.expected);
  }
}

}  // namespace
}  // namespace tubalis
