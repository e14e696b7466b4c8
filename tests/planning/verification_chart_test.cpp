// The unity chart of a verification: where the points fall and how they are
// marked, the 1:1 and tolerance lines, the texts with the user's decimal
// mark, a chart of nothing measured, and the file read back by wmf2svg.
#include "planning/verification_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../charts/chart_testing.h"
#include "common/codepage.h"
#include "field_output_fixture.h"

namespace tubalis {
namespace {

using field_output::MakeReassessment;
using field_output::Measured;
using Op = Primitive::Op;

TEST(VerificationChartPath, StandsBesideTheDataFile) {
  EXPECT_EQ(VerificationChartPath("/d/rura.txt"), "/d/rura-weryfikacja.wmf");
  EXPECT_EQ(VerificationChartPath("raport.xlsx"), "raport-weryfikacja.wmf");
  EXPECT_EQ(VerificationChartPath("/d.x/plik"), "/d.x/plik-weryfikacja.wmf");
}

TEST(ChartTolerance, IsTheMedianOfTheCombinedTolerances) {
  struct Case {
    std::vector<double> tolerances;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{1.0}, 1.0},
      {{0.9, 1.3, 1.0}, 1.0},       // the middle one once sorted
      {{1.3, 0.9, 1.2, 1.0}, 1.1},  // the mean of the middle two
      {{0.5, 0.5}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tolerances));
    std::vector<FieldRecord> records(c.tolerances.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i].combined_tolerance_mm = c.tolerances[i];
    }
    const std::optional<double> got = ChartTolerance(records);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected);
    }
  }
}

// Three anomalies: (field 2.0, ILI 2.5, tol 1.0) within; (3.4 measured,
// 3.0 taken back to the inspection, ILI 1.5, tol 1.0) outside, the tool
// 1.5 mm shallow; (4.0, 5.2, 1.3) within its own 1.3 mm
// although beyond the median's 1.0 mm line. The deepest 5.2 mm makes the
// axis 0 to 6; the plot is min(940 - 56 - 260, 550 - 50 - 40) = 460 units
// from (56, 50), 460 / 6 units per mm:
//   x(2) = 56 + nint(153.33) = 209, y(2.5) = 510 - nint(191.67) = 318
//   x(3) = 286, y(1.5) = 395;  x(4) = 363, y(5.2) = 510 - 399 = 111
FieldReassessment ThreeMeasured() {
  FieldReassessment f = MakeReassessment(
      {Measured(1, 2.0, 2.5, 1.0), Measured(2, 3.4, 1.5, 1.0, 3.0),
       Measured(3, 4.0, 5.2, 1.3)},
      3);
  f.figures.all.fraction = 2.0 / 3.0;
  f.figures.interval = ProportionInterval{0.2, 0.95};
  f.figures.outcome = VerificationOutcome::kConsistent;
  return f;
}

std::vector<Primitive> Record(const FieldReassessment& field, char decimal) {
  return RecordVerificationChart(field, decimal).primitives();
}

// Each ellipse with its pen and brush.
struct Mark {
  int x1, y1, x2, y2;
  TColor pen, brush;
  friend bool operator==(const Mark&, const Mark&) = default;
};
std::vector<Mark> Marks(const std::vector<Primitive>& drawing) {
  std::vector<Mark> marks;
  TColor pen = clBlack, brush = clWhite;
  for (const Primitive& p : drawing) {
    if (p.op == Op::kPenColor) pen = p.color;
    if (p.op == Op::kBrushColor) brush = p.color;
    if (p.op == Op::kEllipse) {
      marks.push_back({p.x1, p.y1, p.x2, p.y2, pen, brush});
    }
  }
  return marks;
}

// The lines drawn, "x1 y1 x2 y2 dot|solid", each from its MoveTo.
std::vector<std::string> Lines(const std::vector<Primitive>& drawing) {
  std::vector<std::string> lines;
  TPenStyle style = TPenStyle::kSolid;
  std::string from;
  for (const Primitive& p : drawing) {
    if (p.op == Op::kPenStyle) style = p.style;
    if (p.op == Op::kMoveTo) {
      from = std::to_string(p.x1) + " " + std::to_string(p.y1);
    }
    if (p.op == Op::kLineTo) {
      lines.push_back(from + " " + std::to_string(p.x1) + " " +
                      std::to_string(p.y1) +
                      (style == TPenStyle::kDot ? " dot" : " solid"));
      from = std::to_string(p.x1) + " " + std::to_string(p.y1);
    }
  }
  return lines;
}

bool HasText(const std::vector<Primitive>& drawing, const std::string& utf8) {
  const std::string cp1250 = Utf8ToCp1250(utf8);
  return std::any_of(drawing.begin(), drawing.end(), [&](const Primitive& p) {
    return p.op == Op::kTextOut && p.text == cp1250;
  });
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(VerificationChart, MarksEachPointByItsOwnTolerance) {
  const std::vector<Mark> marks = Marks(Record(ThreeMeasured(), ','));
  // The points within first, then those outside over them; then the
  // legend's dot and ring at x 540 + 4.
  const std::vector<Mark> expected = {
      {206, 315, 213, 322, clBlue, clBlue},
      {360, 108, 367, 115, clBlue, clBlue},
      {282, 391, 291, 400, clRed, clWhite},
      {541, 53, 548, 60, clBlue, clBlue},
      {540, 68, 549, 77, clRed, clWhite},
  };
  EXPECT_EQ(marks, expected);
}

TEST(VerificationChart, DrawsTheUnityLineAndTheMedianTolerancesAboutIt) {
  const std::vector<std::string> lines = Lines(Record(ThreeMeasured(), ','));
  // 1:1 from (0, 0) to (6, 6); y = x + 1 from (0, 1) to (5, 6); y = x - 1
  // from (1, 0) to (6, 5): y(1) = 510 - 77 = 433, x(5) = 56 + 383 = 439.
  EXPECT_TRUE(HasLine(lines, "56 510 516 50 solid"));
  EXPECT_TRUE(HasLine(lines, "56 433 439 50 dot"));
  EXPECT_TRUE(HasLine(lines, "133 510 516 127 dot"));
}

TEST(VerificationChart, WritesItsTextsWithTheUsersDecimalMark) {
  const std::vector<Primitive> comma = Record(ThreeMeasured(), ',');
  for (const char* text :
       {"Weryfikacja narzędzia pomiarami w wykopach (pomiary.csv): wyniki "
        "zgodne z deklarowaną dokładnością",
        "zmierzonych 3, w tolerancji 2 (66,7 %); przedział 20,0 % do 95,0 % "
        "przy ufności 95 %; pewność deklarowana 80 %",
        "głębokość zmierzona w terenie [mm]", "głębokość wg inspekcji [mm]",
        "± tolerancja łączna 1,00 mm (mediana)",
        "każdy punkt wg własnej tolerancji",
        "cofniętych do daty inspekcji: 1", "w tolerancji łącznej",
        "poza tolerancją łączną", "1:1, bez błędu", "0", "6"}) {
    EXPECT_TRUE(HasText(comma, text)) << text;
  }
  const std::vector<Primitive> point = Record(ThreeMeasured(), '.');
  EXPECT_TRUE(HasText(point, "± tolerancja łączna 1.00 mm (mediana)"));
}

TEST(VerificationChart, OneToleranceForAllIsNotCalledAMedian) {
  FieldReassessment f = MakeReassessment(
      {Measured(1, 2.0, 2.5, 0.9), Measured(2, 3.0, 1.5, 0.9)},
      2);
  const std::vector<Primitive> drawing = Record(f, ',');
  EXPECT_TRUE(HasText(drawing, "± tolerancja łączna 0,90 mm"));
  EXPECT_FALSE(HasText(drawing, "każdy punkt wg własnej tolerancji"));
}

TEST(VerificationChart, NothingMeasuredGivesTheAxesAndTheNote) {
  FieldReassessment f = MakeReassessment({}, 3);
  f.figures.note =
      "Nie zmierzono w terenie żadnej anomalii: weryfikacji narzędzia nie "
      "przeprowadzono.";
  const std::vector<Primitive> drawing = Record(f, ',');
  EXPECT_TRUE(Marks(drawing).size() == 2u)  // the legend's only
      << Marks(drawing).size();
  EXPECT_TRUE(HasText(drawing, f.figures.note));
  EXPECT_TRUE(
      HasText(drawing, "Weryfikacja narzędzia pomiarami w wykopach (pomiary.csv)"));
  // The axis 0 to 1: its top label, and no tolerance line.
  EXPECT_TRUE(HasText(drawing, "1"));
  const std::vector<std::string> lines = Lines(drawing);
  EXPECT_TRUE(HasLine(lines, "56 510 516 50 solid"));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with(" dot");
  }));
}

TEST(VerificationChart, FileReadsBackInAnIndependentReader) {
  if (!testing::HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg is not installed";
  testing::ScratchDir dir;
  WriteVerificationChart(ThreeMeasured(), dir.File("rura.txt"), ',');
  const std::optional<std::string> svg =
      testing::ConvertWithWmf2Svg(dir.File("rura-weryfikacja.wmf"));
  ASSERT_TRUE(svg);
  std::vector<std::string> texts;
  for (const std::string& t : testing::SvgTexts(*svg)) {
    texts.push_back(Cp1250ToUtf8(t));
  }
  for (const char* wanted :
       {"głębokość zmierzona w terenie [mm]", "głębokość wg inspekcji [mm]",
        "± tolerancja łączna 1,00 mm (mediana)"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end())
        << wanted;
  }
  // Two points and a legend dot filled blue; a point and a legend ring
  // hollow, in the drawing's order.
  std::vector<std::string> fills;
  for (const testing::SvgEllipse& e : testing::SvgEllipses(*svg)) {
    fills.push_back(e.fill);
  }
  EXPECT_EQ(fills, (std::vector<std::string>{"blue", "blue", "white", "blue",
                                             "white"}));
}

}  // namespace
}  // namespace tubalis
