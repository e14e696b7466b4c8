// The tool's sizing tolerance read from a tally: its two columns, the
// remark vendors write behind a unit, and the cells of metal-loss rows.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "row_name.h"
#include "tally/columns.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::CsvError;
using testing::TallyData;

struct RemarkCase {
  std::string name;
  std::string header;
  std::optional<TallyField> field;
  std::string unit;
};

class HeaderWithRemark : public ::testing::TestWithParam<RemarkCase> {};

TEST_P(HeaderWithRemark, TheRemarkBehindTheUnitIsNoPartOfTheName) {
  const RemarkCase& c = GetParam();
  const HeaderText header = SplitHeader(c.header);
  EXPECT_EQ(header.unit, c.unit);
  const auto match = MatchColumnName(header.name);
  ASSERT_EQ(match.has_value(), c.field.has_value()) << header.name;
  if (match) {
    EXPECT_EQ(match->field, *c.field);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, HeaderWithRemark,
    ::testing::Values(
        RemarkCase{"RealTallyTolerance",
                   "Metal Loss Depth Tolerance [%] (includes seamless and HAZ "
                   "and modified specs)",
                   TallyField::kDepthTolerance, "%"},
        RemarkCase{"DepthPlusTolerance", "Metal Loss Depth + Tolerance [%]",
                   TallyField::kDepthWithTolerance, "%"},
        RemarkCase{"ShortDepthPlusTolerance", "depth + tolerance [mm]",
                   TallyField::kDepthWithTolerance, "mm"},
        RemarkCase{"ToleranceInches", "Tolerance [in]",
                   TallyField::kDepthTolerance, "in"},
        RemarkCase{"DepthTolerance", "Depth Tolerance (%)",
                   TallyField::kDepthTolerance, "%"},
        // Every column, not only the tolerance's.
        RemarkCase{"DepthWithRemark", "Depth [%] (peak)", TallyField::kDepth,
                   "%"},
        RemarkCase{"RoundUnitThenRemark", "Length (mm) (axial)",
                   TallyField::kLength, "mm"},
        // Round brackets that follow no unit stay in the name.
        RemarkCase{"DiameterNameKeepsItsBrackets", "Pipe Diameter (O.D.) [in]",
                   TallyField::kDiameter, "in"},
        RemarkCase{"RemarkWithoutUnitStays", "Depth (peak)", std::nullopt,
                   ""}),
    test_support::RowName<RemarkCase>);

TEST(TallyTolerance, ReadFromBothColumnsOnMetalLossRowsOnly) {
  auto job = std::make_unique<Job>();
  LoadTallyFile(*job, TallyData("tolerancja.csv"));
  ASSERT_EQ(job->DefectCount, 5);
  const TDefect* d = &job->Defects[1];
  // 10 % and 32 % of the 8 mm wall: both as the tally gives them.
  EXPECT_EQ(d->TallyTolerance, 0.8);
  EXPECT_EQ(d->TallyDepthWithTolerance, 2.56);
  // "±12": the tolerance alone.
  d = &job->Defects[2];
  EXPECT_EQ(d->TallyTolerance, 0.96);
  EXPECT_FALSE(d->TallyDepthWithTolerance);
  // Only the depth with tolerance: the tolerance is its difference.
  d = &job->Defects[3];
  EXPECT_EQ(d->TallyDepthWithTolerance, 2.8);
  EXPECT_EQ(d->TallyTolerance, 2.8 - 2.0);
  // Empty cells: nothing from the tally.
  d = &job->Defects[4];
  EXPECT_FALSE(d->TallyTolerance);
  EXPECT_FALSE(d->TallyDepthWithTolerance);
  // "+/-8"; the valve's "abc" before it was not read.
  EXPECT_EQ(job->Defects[5].TallyTolerance, 0.64);
}

struct BadCell {
  std::string name;
  std::string tolerance;
  std::string with;
  int column;
};

class BadToleranceCell : public ::testing::TestWithParam<BadCell> {};

TEST_P(BadToleranceCell, RefusesTheRowNamingRowAndColumn) {
  const BadCell& c = GetParam();
  const std::string text =
      "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],"
      "Depth Tolerance [%],Depth + Tolerance [%]\n"
      "1.0,Metal Loss,8.0,20,50,10,30\n"
      "2.0,Metal Loss,8.0,20,50," +
      c.tolerance + "," + c.with + "\n";
  const TallyError e = CsvError(text, {508.0});
  EXPECT_EQ(e.row(), 3) << e.what();
  EXPECT_EQ(e.column(), c.column) << e.what();
}

INSTANTIATE_TEST_SUITE_P(
    Cells, BadToleranceCell,
    ::testing::Values(BadCell{"NotANumber", "abc", "", 6},
                      BadCell{"SignOnly", "±", "", 6},
                      BadCell{"Negative", "-5", "", 6},
                      BadCell{"WholeWall", "100", "", 6},
                      BadCell{"DepthWithToleranceBelowDepth", "", "15", 7},
                      BadCell{"DepthWithToleranceNotANumber", "5", "x", 7}),
    test_support::RowName<BadCell>);

TEST(TallyTolerance, AColumnWithoutUnitIsRefusedAsAnyOther) {
  const TallyError e = CsvError(
      "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],Tolerance\n"
      "1.0,Metal Loss,8.0,20,50,10\n",
      {508.0});
  EXPECT_EQ(e.column(), 6) << e.what();
}

}  // namespace
}  // namespace tubalis
