/*
 * Checks the ten header cells and the ten text cells that ResultGridRow makes from one TDefect,
 * with a chosen decimal mark and thousands separator. The expected cells show one padding rule:
 * blanks on the left equal the column's width minus twice the text length, and never fewer than
 * zero. For the number column the width is 6, so "7" gets 4 blanks, "42" gets 2 and "123" gets
 * none. ExampleDefect is the base row; each CellCase changes one field and checks a single cell at
 * the edge of its width or format.
 */
#include "listings/result_grid.h"
#include "row_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tubalis {
namespace {

// Comma decimals and the Windows-1250 no-break space between thousands.
constexpr Separators kPolish{',', '\xA0'};

TEST(ResultGridHeader, NamesTheTenColumns) {
  const std::array<std::string, 10> expected = {"  nr",
                                                "    po\xB3oz. [m]",
                                                " z/w",
                                                "godz.",
                                                "d\xB3ug. [mm]",
                                                "szerok. [mm]",
                                                "g\xB3"
                                                "ebok. [mm]",
                                                "\x9C"
                                                "cianka [mm]",
                                                "p bez. [MPa]",
                                                "redukcja"};
  // Each header cell carries its own leading blanks, and the whole array must match.
  EXPECT_EQ(ResultGridHeader(), expected);
}

TDefect ExampleDefect() {
  TDefect d;
  d.Nr = 7;
  d.Position = 81.5;
  d.Side = " z";
  d.Clock = 3.5;
  d.Length = 150;
  d.Width = 40;
  d.Depth = 4;
  d.Wall = 12.7;
  d.SafePressure = 6.99;
  d.Reduction = 0.998;
  return d;
}

// With the rule of width minus twice the length, the widths work out as 6 for the number, 25 for
// position, 9 for the clock, 14 for length, 17 for width, 15 for depth and wall, and 13 for safe
// pressure; the reduction is not padded.
TEST(ResultGridRow, ExampleDefectWithCommaSeparator) {
  const std::array<std::string, 10> expected = {
      "    7",                         // 4 blanks before 1 character
      std::string(15, ' ') + "81,50",  // 25 - 2 * 5
      "   z",                          // two blanks and " z"
      "   3,5",
      std::string(8, ' ') + "150",
      std::string(13, ' ') + "40",
      std::string(9, ' ') + "4,0",
      std::string(7, ' ') + "12,7",
      std::string(7, ' ') + "7,0",  // 6.99 to 4 digits, 1 decimal
      "0,998"};
  EXPECT_EQ(ResultGridRow(ExampleDefect(), kPolish), expected);
}

// Padding counts characters only, so changing the decimal mark from comma to point leaves every
// length the same.
TEST(ResultGridRow, PointSeparatorGivesTheSameLengths) {
  const auto row = ResultGridRow(ExampleDefect(), Separators{'.', ','});
  EXPECT_EQ(row[1], std::string(15, ' ') + "81.50");
  EXPECT_EQ(row[9], "0.998");
}

using test_support::PrintTo;
using test_support::RowName;

// set changes one field of a copy of ExampleDefect; column is the index, from 0 to 9, of the cell
// that is checked.
struct CellCase {
  const char* name;
  int column;
  void (*set)(TDefect&);
  std::string expected;
};

// Position shows thousands grouped with the no-break byte: "1 234 567,00" is 12 characters, so it
// gets 25 − 24 = 1 blank. Length turns to exponent form at five digits: 10000 → "1E4" gets 8
// blanks, and "1,235E4" gets none. Side always gets two blanks before the stored text, even when
// that text is empty.
const CellCase kCellCases[] = {
    {"NrOfTwoDigits", 0, [](TDefect& d) { d.Nr = 42; }, "  42"},
    {"NrOfThreeDigits", 0, [](TDefect& d) { d.Nr = 123; }, "123"},
    {"NrOfFourDigitsNoBlanks", 0, [](TDefect& d) { d.Nr = 1000; }, "1000"},
    {"NegativeNr", 0, [](TDefect& d) { d.Nr = -5; }, "  -5"},
    {"NrMinus100NoBlanks", 0, [](TDefect& d) { d.Nr = -100; }, "-100"},
    {"PositionWithFourIntegerDigits", 1,
     [](TDefect& d) { d.Position = 1234.5; },
     std::string(9, ' ') + "1\xA0"
                           "234,50"},
    {"Position0", 1, [](TDefect& d) { d.Position = 0; },
     std::string(17, ' ') + "0,00"},
    {"PositionOfSixIntegerDigits", 1,
     [](TDefect& d) { d.Position = 123456.78; },
     std::string(5, ' ') + "123\xA0"
                           "456,78"},
    {"PositionOfSevenIntegerDigits12Characters", 1,
     [](TDefect& d) { d.Position = 1234567; },
     " 1\xA0"
     "234\xA0"
     "567,00"},
    {"EmptySide", 2, [](TDefect& d) { d.Side = ""; }, "  "},
    {"SideAfterATab", 2, [](TDefect& d) { d.Side = "\tw"; }, "  \tw"},
    {"Clock12", 3, [](TDefect& d) { d.Clock = 12; }, " 12,0"},
    {"ClockOfThreeDigits", 3, [](TDefect& d) { d.Clock = 100; }, "100,0"},
    {"Length10000InExponentForm", 4, [](TDefect& d) { d.Length = 10000; },
     std::string(8, ' ') + "1E4"},
    {"LengthOfFiveDigits7CharactersNoBlanks", 4,
     [](TDefect& d) { d.Length = 12345; }, "1,235E4"},
    {"LengthOfFourDigits", 4, [](TDefect& d) { d.Length = 1234; },
     std::string(6, ' ') + "1234"},
    {"Length5", 4, [](TDefect& d) { d.Length = 5; },
     std::string(12, ' ') + "5"},
    {"Width1234", 5, [](TDefect& d) { d.Width = 1234; },
     std::string(9, ' ') + "1234"},
    {"Depth0_5", 6, [](TDefect& d) { d.Depth = 0.5; },
     std::string(9, ' ') + "0,5"},
    {"DepthOfThreeDigits", 6, [](TDefect& d) { d.Depth = 100; },
     std::string(5, ' ') + "100,0"},
    {"Wall8", 7, [](TDefect& d) { d.Wall = 8; }, std::string(9, ' ') + "8,0"},
    {"SafePressure0", 8, [](TDefect& d) { d.SafePressure = 0; },
     std::string(7, ' ') + "0,0"},
    {"SafePressure10_04", 8, [](TDefect& d) { d.SafePressure = 10.04; },
     std::string(5, ' ') + "10,0"},
    {"NoReduction", 9, [](TDefect& d) { d.Reduction = 1.0; }, "  -"},
    {"ReductionExactly0_999", 9, [](TDefect& d) { d.Reduction = 0.999; },
     "0,999"},
    {"NextDoubleAbove0_999", 9,
     [](TDefect& d) { d.Reduction = 0x1.ff7ced916872cp-1; }, "  -"},
    {"Reduction0", 9, [](TDefect& d) { d.Reduction = 0; }, "0,000"},
};

class Cell : public testing::TestWithParam<CellCase> {};

TEST_P(Cell, TextAtTheEdge) {
  const CellCase& c = GetParam();
  TDefect defect = ExampleDefect();
  // The lambda changes only the field under test, so every other cell keeps ExampleDefect's
  // values.
  c.set(defect);
  EXPECT_EQ(ResultGridRow(defect, kPolish)[c.column], c.expected);
}

// Instances take their names from each case's name field through RowName.
INSTANTIATE_TEST_SUITE_P(ResultGridRow, Cell, testing::ValuesIn(kCellCases),
                         RowName<CellCase>);

}  // namespace
}  // namespace tubalis
