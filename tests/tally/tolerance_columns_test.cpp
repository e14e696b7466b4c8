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

// How the reading was asked for: plain, with a typed tolerance, as a
// previous run.
enum class Reading { kPlain, kToleranceTyped, kPreviousRun };

TallyOptions OptionsFor(Reading reading) {
  TallyOptions options;
  options.diameter = 508.0;
  options.tolerance_given = reading == Reading::kToleranceTyped;
  options.previous_run = reading == Reading::kPreviousRun;
  return options;
}

// A sixth column after the five needed ones, and two metal-loss rows.
std::string WithSixthColumn(const std::string& header, const std::string& cell) {
  return "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm]," + header +
         "\n1.0,Metal Loss,8.0,20,50," + cell +
         "\n2.0,Metal Loss,8.0,25,60," + cell + "\n";
}

struct SixthColumn {
  std::string name;
  std::string header;
  std::string cell;
  Reading reading;
  bool left_out;  // otherwise refused, naming column 6
};

class ColumnWithoutFittingUnit : public ::testing::TestWithParam<SixthColumn> {};

// A column the user's value overrides, or one shown only for comparison,
// is left out with one warning naming it; any other is refused.
TEST_P(ColumnWithoutFittingUnit, IsLeftOutWithOneWarningOrRefused) {
  const SixthColumn& c = GetParam();
  const std::string text = WithSixthColumn(c.header, c.cell);
  if (!c.left_out) {
    const TallyError e = CsvError(text, OptionsFor(c.reading));
    EXPECT_EQ(e.row(), 1) << e.what();
    EXPECT_EQ(e.column(), 6) << e.what();
    return;
  }
  const auto job = testing::LoadCsv(text, OptionsFor(c.reading));
  ASSERT_EQ(job->DefectCount, 2);
  ASSERT_EQ(job->ColumnWarnings.size(), 1u);
  EXPECT_NE(job->ColumnWarnings[0].find("Plik raport.csv, wiersz 1, kolumna "
                                        "6 („" + c.header + "”): "),
            std::string::npos)
      << job->ColumnWarnings[0];
  EXPECT_NE(job->ColumnWarnings[0].find("kolumnę pominięto"), std::string::npos);
  EXPECT_TRUE(job->LoadWarnings.empty());
  for (int slot = 1; slot <= 2; ++slot) {
    const TDefect& d = job->Defects[slot];
    EXPECT_FALSE(d.TallyTolerance);
    EXPECT_FALSE(d.TallyDepthWithTolerance);
    EXPECT_EQ(d.VendorSafePressure, 0);
    EXPECT_EQ(d.VendorErf, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnWithoutFittingUnit,
    ::testing::Values(
        SixthColumn{"ToleranceUntyped", "Tolerance", "10", Reading::kPlain,
                    false},
        SixthColumn{"ToleranceTyped", "Tolerance", "10",
                    Reading::kToleranceTyped, true},
        SixthColumn{"DepthWithToleranceTyped", "Depth + Tolerance", "30",
                    Reading::kToleranceTyped, true},
        SixthColumn{"DepthWithToleranceUntyped", "Depth + Tolerance", "30",
                    Reading::kPlain, false},
        SixthColumn{"ToleranceOfPreviousRun", "Tolerance", "10",
                    Reading::kPreviousRun, true},
        // Only a missing unit: a wrong or unknown one is the report's fault.
        SixthColumn{"ToleranceInMetresTyped", "Tolerance [m]", "0.001",
                    Reading::kToleranceTyped, false},
        SixthColumn{"ToleranceUnknownUnitTyped", "Tolerance [furlong]", "1",
                    Reading::kToleranceTyped, false},
        SixthColumn{"PsafeWithoutUnit", "Psafe", "7.5", Reading::kPlain, true},
        SixthColumn{"PsafeUnknownUnit", "Psafe [atm]", "75", Reading::kPlain,
                    true},
        SixthColumn{"PsafeInMillimetres", "Psafe [mm]", "75", Reading::kPlain,
                    true},
        SixthColumn{"ErfInPerCent", "ERF [%]", "90", Reading::kPlain, true},
        // Every other column as before, a typed tolerance or not.
        SixthColumn{"SmysWithoutUnitTyped", "SMYS", "360",
                    Reading::kToleranceTyped, false},
        SixthColumn{"WidthWithoutUnitOfPreviousRun", "Width", "20",
                    Reading::kPreviousRun, false}),
    test_support::RowName<SixthColumn>);

// The refusal says how to give the tolerance instead: the option by
// default, the window's field where the window asks.
TEST(TallyTolerance, AColumnWithoutUnitIsRefusedNamingTheWayAround) {
  const std::string text = WithSixthColumn("Tolerance", "10");
  const TallyError e = CsvError(text, {508.0});
  EXPECT_EQ(std::string(e.what()),
            "Plik raport.csv, wiersz 1, kolumna 6 („Tolerance”): brak "
            "jednostki; dopisz ją w nagłówku w nawiasach kwadratowych: [%], "
            "[mm] lub [in], albo podaj --tolerance.");
  TallyOptions window = OptionsFor(Reading::kPlain);
  window.tolerance_request = "albo wpisz ją w polu „Tolerancja [% ścianki]”";
  const TallyError in_window = CsvError(text, window);
  EXPECT_NE(std::string(in_window.what())
                .find("[in], albo wpisz ją w polu „Tolerancja [% ścianki]”."),
            std::string::npos)
      << in_window.what();
}

// Columns that fit keep being read with a typed tolerance; a bad cell of
// them still refuses its row.
TEST(TallyTolerance, ATypedToleranceLeavesFittingColumnsAsTheyAre) {
  const auto job = testing::LoadCsv(WithSixthColumn("Tolerance [%]", "10"),
                                    OptionsFor(Reading::kToleranceTyped));
  EXPECT_TRUE(job->ColumnWarnings.empty());
  EXPECT_EQ(job->Defects[1].TallyTolerance, 0.8);
  const TallyError e = CsvError(WithSixthColumn("Tolerance [%]", "abc"),
                                OptionsFor(Reading::kToleranceTyped));
  EXPECT_EQ(e.row(), 2) << e.what();
  EXPECT_EQ(e.column(), 6) << e.what();
}

}  // namespace
}  // namespace tubalis
