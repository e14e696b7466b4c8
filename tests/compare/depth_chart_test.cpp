// The chart of previous against current depth: where the points fall, the
// line of no growth, the colours by rate, and a chart without any match.
#include "compare/depth_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/metafile.h"
#include "row_name.h"

namespace tubalis {
namespace {

using Op = Primitive::Op;

JobMatch Match(double before, double now, double rate) {
  JobMatch m;
  m.previous_depth_mm = before;
  m.current_depth_mm = now;
  m.growth.depth_mm_per_year = rate;
  return m;
}

std::vector<Primitive> Record(const JobComparison& comparison, int width,
                              int height) {
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  DrawGrowthChart(canvas, comparison, width, height, ',');
  return metafile.primitives();
}

// Each ellipse with the brush it is filled with.
struct Dot {
  int x1, y1, x2, y2;
  TColor fill;
  friend bool operator==(const Dot&, const Dot&) = default;
};
std::vector<Dot> Dots(const std::vector<Primitive>& drawing) {
  std::vector<Dot> dots;
  TColor brush = clWhite;
  for (const Primitive& p : drawing) {
    if (p.op == Op::kBrushColor) brush = p.color;
    if (p.op == Op::kEllipse) dots.push_back({p.x1, p.y1, p.x2, p.y2, brush});
  }
  return dots;
}

bool HasText(const std::vector<Primitive>& drawing, const std::string& text) {
  for (const Primitive& p : drawing) {
    if (p.op == Op::kTextOut && p.text == text) return true;
  }
  return false;
}

// 600 x 400 units leave a plot of min(600 - 56 - 170, 400 - 34 - 40) = 326
// units from (56, 34); the deepest 2.6 mm makes the axis 0 to 3 in 3
// intervals, 326 / 3 units per mm.
//   (2.0, 2.6): x 56 + nint(217.33) = 273, y 360 - nint(282.53) = 77
//   (1.0, 0.9): x 56 + nint(108.67) = 165, y 360 - nint(97.8)   = 262
//   (0.5, 2.0): x 56 + nint(54.33)  = 110, y 360 - nint(217.33) = 143
TEST(GrowthChart, PlacesOnePointPerMatchOnOneScale) {
  JobComparison comparison;
  comparison.previous_file = "stary.csv";
  comparison.matches = {Match(2.0, 2.6, 0.2), Match(1.0, 0.9, -0.05),
                        Match(0.5, 2.0, 0.5)};
  const std::vector<Primitive> drawing = Record(comparison, 600, 400);
  const std::vector<Dot> dots = Dots(drawing);
  ASSERT_EQ(dots.size(), 3u + 4u);  // the points, then the legend's four
  EXPECT_EQ(dots[0], (Dot{270, 74, 277, 81, clBlue}));
  EXPECT_EQ(dots[1], (Dot{162, 259, 169, 266, clGreen}));
  EXPECT_EQ(dots[2], (Dot{107, 140, 114, 147, clRed}));
  // Ticks labelled 0 to 3 along both axes.
  for (const char* label : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(label);
    int count = 0;
    for (const Primitive& p : drawing) {
      count += p.op == Op::kTextOut && p.text == label;
    }
    EXPECT_EQ(count, 2);
  }
  EXPECT_TRUE(
      HasText(drawing, "Por\xF3wnanie z stary.csv: wad sparowanych 3"));
}

// Depths up to 1.3 mm: 0 to 2 in twenty tenths, every other one labelled.
TEST(GrowthChart, LabelsEveryOtherOfTwentyTicks) {
  JobComparison comparison;
  comparison.matches = {Match(1.2, 1.3, 0.05)};
  const std::vector<Primitive> drawing = Record(comparison, 600, 400);
  EXPECT_TRUE(HasText(drawing, "0,2"));
  EXPECT_TRUE(HasText(drawing, "2"));
  EXPECT_FALSE(HasText(drawing, "0,1"));
  EXPECT_FALSE(HasText(drawing, "1,9"));
}

TEST(GrowthChart, DrawsTheDottedLineOfNoGrowthCornerToCorner) {
  JobComparison comparison;
  comparison.matches = {Match(2.0, 2.6, 0.2)};
  const std::vector<Primitive> drawing = Record(comparison, 600, 400);
  bool dotted = false;
  std::vector<std::string> path;
  for (const Primitive& p : drawing) {
    if (p.op == Op::kPenStyle) dotted = p.style == TPenStyle::kDot;
    if (dotted && (p.op == Op::kMoveTo || p.op == Op::kLineTo)) {
      path.push_back(std::to_string(p.x1) + " " + std::to_string(p.y1));
    }
  }
  // (0, 0) at the plot's bottom left, (3, 3) at its top right; then the
  // legend's short sample.
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path[0], "56 360");
  EXPECT_EQ(path[1], "382 34");
}

struct ColorCase {
  const char* name;
  double rate;
  TColor color;
};

class GrowthColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(GrowthColorTest, FollowsTheBands) {
  EXPECT_EQ(GrowthColor(GetParam().rate), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, GrowthColorTest,
    ::testing::Values(ColorCase{"Shrinking", -0.05, clGreen},
                      ColorCase{"None", 0, clGreen},
                      ColorCase{"JustBelowTheLeast", 0.0999, clGreen},
                      ColorCase{"TheLeast", 0.1, clBlue},
                      ColorCase{"BelowThree", 0.2999, clBlue},
                      ColorCase{"Three", 0.3, kGrowthOrange},
                      ColorCase{"JustBelowHalf", 0.4999, kGrowthOrange},
                      ColorCase{"Half", 0.5, clRed},
                      ColorCase{"Fast", 3, clRed}),
    test_support::RowName<ColorCase>);

TEST(GrowthChart, WithoutMatchesDrawsTheAxesAndANote) {
  JobComparison failed;
  failed.previous_file = "obcy.csv";
  failed.error = "Przebiegi nie pasują.";
  const std::vector<Primitive> drawing = Record(failed, 600, 400);
  EXPECT_EQ(Dots(drawing).size(), 4u);  // the legend's only
  EXPECT_TRUE(HasText(drawing, "Por\xF3wnania nie wykonano."));
  // The axis falls back to 0 to 1 in tenths.
  EXPECT_TRUE(HasText(drawing, "0,1"));
  EXPECT_TRUE(HasText(drawing, "1"));

  JobComparison none;
  EXPECT_TRUE(HasText(Record(none, 600, 400), "Brak sparowanych wad."));
  // A drawing too small for its margins still has a plot.
  EXPECT_EQ(GrowthChartLayout(none, 20, 20).side, 10);
  EXPECT_NO_THROW(Record(none, 20, 20));
}

// Three runs: 600 x 400 units leave a plot of 600 - 56 - 170 = 374 by
// 400 - 34 - 40 = 326 units from (56, 34). Years -15.25 to 0 make the
// horizontal axis -20 to 0 (374 / 20 units a year), depths up to 2.6 mm
// the vertical one 0 to 3 (326 / 3 units a mm).
//   (-15.25, 1.0): x 56 + nint(4.75 * 18.7) = 56 + 89 = 145,
//                  y 360 - nint(108.67) = 251
//   (-7.25, 2.0):  x 56 + nint(12.75 * 18.7) = 56 + 238 = 294,
//                  y 360 - nint(217.33) = 143
//   (0, 2.6):      x 56 + 374 = 430, y 360 - nint(282.53) = 77
TEST(DepthHistoryChart, ALineThroughEachDefectsDepthsOverTime) {
  JobComparison c;
  c.history.resize(2);
  DefectGrowth g;
  g.points = {{"2007.csv", 5, 1.0, 15.25},
              {"2015.csv", 7, 2.0, 7.25},
              {"2022.csv", 9, 2.6, 0}};
  g.fit = GrowthFit::kLeastSquares;
  g.rate_mm_per_year = 0.11;
  DefectGrowth alone;  // in the current run only: not drawn
  alone.points = {{"2022.csv", 10, 2.9, 0}};
  c.growth_of_slot = {g, alone};
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  DrawDepthHistoryChart(canvas, c, 600, 400, ',');
  const std::vector<Primitive> drawing = metafile.primitives();
  EXPECT_TRUE(HasText(drawing,
                      "G\xB3\xEA" "boko\x9C" "ci wad w czasie: przebieg\xF3w 3, "
                      "wad w co najmniej dw\xF3" "ch 1"));
  // Three dots of the 0.1 to 0.3 band (blue), centred on the points.
  const std::vector<Dot> dots = Dots(drawing);
  ASSERT_EQ(dots.size(), 3u + 4u);  // and the legend's four
  const std::vector<Dot> expected = {{142, 248, 149, 255, clBlue},
                                     {291, 140, 298, 147, clBlue},
                                     {427, 74, 434, 81, clBlue}};
  EXPECT_EQ(std::vector<Dot>(dots.begin(), dots.begin() + 3), expected);
  EXPECT_TRUE(HasText(drawing, "-20"));
  EXPECT_TRUE(HasText(drawing, "0"));
}

}  // namespace
}  // namespace tubalis
