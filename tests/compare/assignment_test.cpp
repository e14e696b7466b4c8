/*
 * Tests AssignWithGaps against optima worked by hand. It pairs rows with columns over the listed
 * edges at the least total cost, with each row or column left alone costing 8 when 16 is passed.
 * It returns the pairs by row, each with its edge cost and a gap: how much the best total rises if
 * that pair is forbidden.
 */
#include "compare/assignment.h"
#include "row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tubalis {
namespace {

struct AssignmentCase {
  std::string name;
  int rows;
  int cols;
  std::vector<AssignmentEdge> edges;
  std::vector<AssignedPair> expected;  // ordered by row
};

// Totals worked by hand: every row or column left alone costs 8.
const AssignmentCase kAssignmentCases[] = {
    {"OnePairAloneGapIsTheUnpairedCostLeft",
     1,
     1,
     {{0, 0, 3}},
     {{0, 0, 3, 13}}},
    {"PairAtTheUnpairedCostIsNotMade", 1, 1, {{0, 0, 16}}, {}},
    {"TwoNearlyEqualColumnsLeaveASmallGap",
     1,
     2,
     {{0, 0, 1}, {0, 1, 1.5}},
     {{0, 0, 1, 0.5}}},
    // Cheapest first would take (0,0) 1 and leave (1,1) 9: 10 in all.
    {"GlobalOptimumBeatsCheapestFirst",
     2,
     2,
     {{0, 0, 1}, {0, 1, 2}, {1, 0, 2}, {1, 1, 9}},
     {{0, 1, 2, 6}, {1, 0, 2, 6}}},
    // Without (0,0): (1,0) 3 and row 0 and column 1 alone, 19, against 2 + 3.
    {"GapCountsTheWholeChainOfChanges",
     2,
     2,
     {{0, 0, 2}, {1, 0, 3}, {1, 1, 3}},
     {{0, 0, 2, 14}, {1, 1, 3, 13}}},
    {"RowWithoutEdgesStaysAlone", 2, 1, {{1, 0, 4}}, {{1, 0, 4, 12}}},
};

class AssignWithGapsTest : public ::testing::TestWithParam<AssignmentCase> {};

TEST_P(AssignWithGapsTest, MatchesHandWorkedOptimum) {
  const AssignmentCase& c = GetParam();
  // With 16, an edge costing 16 only ties with leaving both its ends alone, so the pair is not
  // made. In GlobalOptimumBeatsCheapestFirst the chosen pairs cost 4 in all, and the best total
  // without (0,1) is 1 + 9 = 10, so that pair's gap is 6.
  const std::vector<AssignedPair> got =
      AssignWithGaps(c.rows, c.cols, c.edges, 16);
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].row, c.expected[k].row);
    EXPECT_EQ(got[k].col, c.expected[k].col);
    EXPECT_EQ(got[k].cost, c.expected[k].cost);
    EXPECT_NEAR(got[k].gap, c.expected[k].gap, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssignWithGapsTest, ::testing::ValuesIn(kAssignmentCases),
    test_support::RowName<AssignmentCase>);

}  // namespace
}  // namespace tubalis
