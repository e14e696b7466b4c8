#include "charts/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "chart_testing.h"
#include "common/codepage.h"
#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using testing::Describe;
using testing::RecordingView;
using testing::ScratchDir;
using Op = Primitive::Op;

using test_support::PrintTo;
using test_support::RowName;

// D 508 mm, SMYS 360 MPa, MAOP 7.0 MPa; titles with Polish letters.
void SetUpPipe(Job& job, const std::string& data_file) {
  job.DataFileName = data_file;
  job.TitleLine1 = Utf8ToCp1250("Gazociąg DN500");
  job.TitleLine2 = Utf8ToCp1250("odcinek Łódź");
  job.DiameterLabel = Utf8ToCp1250("Średnica");
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7.0;
  job.DataLoaded = true;
}

// A pipe set up by SetUpPipe whose data file lives in a scratch folder.
class PipeChartTest : public ::testing::Test {
 protected:
  PipeChartTest() { SetUpPipe(job, dir.File("rura.txt")); }

  ScratchDir dir;
  // A Job holds 1000 slots: on the heap rather than on the test's stack.
  std::unique_ptr<Job> job_storage_ = std::make_unique<Job>();
  Job& job = *job_storage_;
};
class LongDefectChart : public PipeChartTest {};
class ShortDefectChart : public PipeChartTest {};
class DefectChart : public PipeChartTest {};
class DefectChartFallback : public PipeChartTest {};

void AddDefect(Job& job, double length, double depth, double wall = 8) {
  TDefect& d = job.Defects[++job.DefectCount];
  d.Nr = job.DefectCount;
  d.Length = length;
  d.Depth = depth;
  d.Wall = wall;
}

// A short defect with its chart fields set by hand.
void AddShort(Job& job, double depth, double l_star, double reduction) {
  AddDefect(job, 100, depth);
  TDefect& d = job.Defects[job.DefectCount];
  d.IsShort = true;
  d.LStar = l_star;
  d.Reduction = reduction;
}

std::vector<std::string> Only(const std::vector<Primitive>& list, Op op) {
  std::vector<std::string> lines;
  for (const Primitive& p : list) {
    if (p.op == op) lines.push_back(Describe(p));
  }
  return lines;
}

// The whole long-defect chart of two defects of Length 600 in Wall 8,
// Depth 1 and 3 mm (d/t 0.125 and 0.375, LongReduction 1.12 and 0.802),
// worked out from the drawing rules:
//   vertical: Hi 1.2, Range 0.5, Lo 0.7, Scale 928, Step 0.1; the running
//     y 467 - k * 92.8 gives 374.2, 281.4, 188.6, 95.8, 3 -> labels at
//     y - 5 (y - 2 for the top one), x = 43 - 29 = 14;
//   horizontal, refined: Hi 0.4, Range 0.3, Lo 0.1, 3 intervals, Scale
//     2980: ticks at 341, 639, 937;
//   points: x = 43 + nint((0.125 - 0.1) * 2980) = 117 (74.4999... rounds
//     down), 43 + nint(819.4999...) = 862; y = 467 - nint(0.4225 * 928) =
//     75, 467 - nint(0.1018 * 928) = 373.
TEST_F(LongDefectChart, RecordsTheDrawingOfTwoDefects) {
  AddDefect(job, 600, 1);
  AddDefect(job, 600, 3);
  AssessDefects(job);
  ASSERT_FALSE(job.Defects[1].IsShort);
  ASSERT_FALSE(job.Defects[2].IsShort);

  RecordingView view;
  DrawLongDefectChart(job, ',', &view);
  EXPECT_EQ(view.clears, 1);
  EXPECT_EQ(view.shows, 1);

  const std::vector<std::string> expected = {
      "FontName Arial",
      "PenWidth 2",
      "MoveTo 43 3",
      "LineTo 43 467",
      "LineTo 937 467",
      "LineTo 937 3",
      "LineTo 43 3",
      "PenWidth 1",
      "TextOut 14 462 0,7",
      "TextOut 2 155 reduk.",
      "PenStyle dot",
      "TextOut 14 369 0,8",
      "MoveTo 43 374",
      "LineTo 937 374",
      "TextOut 14 276 0,9",
      "MoveTo 43 281",
      "LineTo 937 281",
      "TextOut 14 184   1",
      "MoveTo 43 189",
      "LineTo 937 189",
      "TextOut 14 91 1,1",
      "MoveTo 43 96",
      "LineTo 937 96",
      "TextOut 14 1 1,2",
      "PenStyle dot",
      "TextOut 39 471 0,1",
      "TextOut 334 471 0,2",
      "MoveTo 341 467",
      "LineTo 341 3",
      "TextOut 632 471 0,3",
      "MoveTo 639 467",
      "LineTo 639 3",
      "TextOut 918 471 0,4",
      "TextOut 468 483 d/t",
      "BrushColor white",
      "TextOut 500 5 " + job.TitleLine1,
      "TextOut 700 5 " + job.TitleLine2,
      "TextOut 500 25 " + Utf8ToCp1250("Średnica  508[mm]"),
      "TextOut 700 25 " + Utf8ToCp1250("granica plastyczności SMYS: 360[MPa]"),
      "TextOut 500 45 " + Utf8ToCp1250("ciśnienie projektowe: 8,1[MPa]"),
      "TextOut 700 45 " + Utf8ToCp1250("ciśnienie operacyjne MAOP:   7[MPa]"),
      "FontSize 7",
      "BrushColor white",
      "BrushColor blue",
      "Ellipse 114 72 120 78",
      "BrushColor white",
      "TextOut 862 373 2",
      "BrushColor red",
      "Ellipse 859 370 865 376",
  };
  EXPECT_EQ(Describe(view.shown), expected);
  EXPECT_TRUE(std::filesystem::exists(dir.File("rura2.wmf")));
}

TEST_F(LongDefectChart, LeavesShortDefectsOutWhateverTheyHold) {
  AddDefect(job, 600, 1);
  AddDefect(job, 600, 3);
  AssessDefects(job);
  const std::vector<std::string> alone =
      Describe(RecordDefectChart(job, LongDefectChartSpec(), ',').primitives());

  // A short defect with a stale LongReduction far off the axis, and a
  // record beyond DefectCount that is not part of the job.
  AddShort(job, 7, 2.0, 0.5);
  job.Defects[job.DefectCount].LongReduction = 40;
  TDefect& stale = job.Defects[job.DefectCount + 1];
  stale.IsShort = false;
  stale.Depth = 7.9;
  stale.Wall = 8;
  stale.LongReduction = -3;
  EXPECT_EQ(
      Describe(RecordDefectChart(job, LongDefectChartSpec(), ',').primitives()),
      alone);
}

struct SeparatorCase {
  const char* name;
  char decimal;
};

class ReductionCurves : public ShortDefectChart,
                        public ::testing::WithParamInterface<SeparatorCase> {};

// Short defects on an L* axis of 0 to 4 (LStar 0.5 and 3.5) and a d/t axis
// of 0 to 0.8 (d/t 0.125 and 0.75, plain rounding: Scale 1117.5).
// The curves start on the top edge (L* 4, y 3) at d/t 0.18063, 0.34991,
// 0.50886, 0.65841 -> x = 43 + nint(201.86), nint(391.02), nint(568.65),
// nint(735.77). Going down in steps of 4/500 the 1.0 curve stops below
// L* 0.51 after 436 lines, the others when d/t reaches 0.8 (at L* 0.816,
// 1.232, 1.936) after 397, 345 and 257 lines; each label stands 20 left of
// and 11 above the last point reached.
TEST_P(ReductionCurves, AreDrawnWithTheirLabels) {
  AddShort(job, 1, 0.5, 1.0);
  AddShort(job, 6, 3.5, 0.93);
  const char decimal = GetParam().decimal;
  RecordingView view;
  DrawShortDefectChart(job, decimal, &view);
  const std::vector<Primitive>& drawn = view.shown;

  std::vector<std::string> curves;  // from green to black
  std::vector<int> lines_per_curve;
  bool green = false;
  for (const Primitive& p : drawn) {
    if (p.op == Op::kPenColor) green = p.color == clGreen;
    if (!green) continue;
    if (p.op == Op::kMoveTo) {
      curves.push_back(Describe(p));
      lines_per_curve.push_back(0);
    } else if (p.op == Op::kLineTo) {
      ++lines_per_curve.back();
    } else if (p.op == Op::kTextOut) {
      curves.push_back(Describe(p));
    }
  }
  const std::string sep(1, decimal);
  const std::vector<std::string> expected = {
      "MoveTo 245 3", "TextOut 903 397 1.0",
      "MoveTo 434 3", "TextOut 917 360 0" + sep + "9",
      "MoveTo 612 3", "TextOut 915 312 0" + sep + "8",
      "MoveTo 779 3", "TextOut 916 230 0" + sep + "7",
  };
  EXPECT_EQ(curves, expected);
  EXPECT_EQ(lines_per_curve, (std::vector<int>{436, 397, 345, 257}));

  // L* axis 0 to 4 in 4 intervals (Scale 116); d/t axis 0 to 0.8 in 8
  // (Step 0.1, 111.75 units: 154.75, 266.5, 378.25, 490, 601.75, 713.5,
  // 825.25 round half-even to 155, 266, 378, 490, 602, 714, 825).
  const std::vector<std::string> texts = Only(drawn, Op::kTextOut);
  const std::vector<std::string> axis_texts(texts.begin(), texts.begin() + 16);
  EXPECT_EQ(axis_texts, (std::vector<std::string>{
                            "TextOut 17 462   0",
                            "TextOut 2 155 L*",
                            "TextOut 17 346   1",
                            "TextOut 17 230   2",
                            "TextOut 17 114   3",
                            "TextOut 17 1   4",
                            "TextOut 39 471 0",
                            "TextOut 148 471 0" + sep + "1",
                            "TextOut 259 471 0" + sep + "2",
                            "TextOut 371 471 0" + sep + "3",
                            "TextOut 483 471 0" + sep + "4",
                            "TextOut 595 471 0" + sep + "5",
                            "TextOut 707 471 0" + sep + "6",
                            "TextOut 818 471 0" + sep + "7",
                            "TextOut 918 471 0" + sep + "8",
                            "TextOut 468 483 d/t",
                        }));

  // After the curves the pen is black again (solid, width 1): a Reduction
  // of exactly 1.0 is blue, 0.93 is red with its number at the centre.
  // d/t 0.125 -> 43 + nint(139.6875) = 183, L* 0.5 -> 467 - 58 = 409;
  // d/t 0.75 -> 43 + nint(838.125) = 881, L* 3.5 -> 467 - 406 = 61.
  std::vector<std::string> tail;
  bool after_font = false;
  for (const Primitive& p : drawn) {
    if (p.op == Op::kFontSize) after_font = true;
    if (after_font) tail.push_back(Describe(p));
  }
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "FontSize 7",
                      "BrushColor white",
                      "BrushColor blue",
                      "Ellipse 180 406 186 412",
                      "BrushColor white",
                      "TextOut 881 61 2",
                      "BrushColor red",
                      "Ellipse 878 58 884 64",
                  }));
  EXPECT_EQ(Only(drawn, Op::kPenColor),
            (std::vector<std::string>{"PenColor green", "PenColor black"}));
}

INSTANTIATE_TEST_SUITE_P(ShortDefectChart, ReductionCurves,
                         ::testing::Values(SeparatorCase{"Comma", ','},
                                           SeparatorCase{"Point", '.'}),
                         RowName<SeparatorCase>);

TEST_F(LongDefectChart, FileReadsBackInAnIndependentReader) {
  if (!testing::HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg is not installed";
  AddDefect(job, 600, 1);
  AddDefect(job, 600, 3);
  AssessDefects(job);
  DrawLongDefectChart(job, ',', nullptr);

  const std::optional<std::string> svg =
      testing::ConvertWithWmf2Svg(dir.File("rura2.wmf"));
  ASSERT_TRUE(svg);

  std::vector<std::string> texts;
  for (const std::string& t : testing::SvgTexts(*svg)) {
    texts.push_back(Cp1250ToUtf8(t));
  }
  for (const char* wanted :
       {"Gazociąg DN500", "odcinek Łódź", "Średnica  508[mm]",
        "granica plastyczności SMYS: 360[MPa]",
        "ciśnienie projektowe: 8,1[MPa]", "ciśnienie operacyjne MAOP:   7[MPa]",
        "reduk.", "d/t", "0,7", "  1", "1,2", "0,1", "0,4", "2"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end())
        << wanted;
  }

  const std::vector<testing::SvgLine> lines = testing::SvgLines(*svg);
  ASSERT_GE(lines.size(), 4u);
  const testing::SvgLine& left = lines[0];
  const testing::SvgLine& bottom = lines[1];
  const testing::SvgLine& right = lines[2];
  const testing::SvgLine& top = lines[3];
  EXPECT_EQ(left.x1, left.x2);
  EXPECT_EQ(right.x1, right.x2);
  EXPECT_EQ(bottom.y1, bottom.y2);
  EXPECT_EQ(top.y1, top.y2);
  EXPECT_LT(left.x1, right.x1);
  EXPECT_LT(top.y1, bottom.y1);
  auto unit_x = [&](double x) {
    return 43 + (x - left.x1) * 894 / (right.x1 - left.x1);
  };
  auto unit_y = [&](double y) {
    return 3 + (y - top.y1) * 464 / (bottom.y1 - top.y1);
  };

  const std::vector<testing::SvgEllipse> circles = testing::SvgEllipses(*svg);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].fill, "blue");
  EXPECT_NEAR(unit_x(circles[0].cx), 117, 0.05);
  EXPECT_NEAR(unit_y(circles[0].cy), 75, 0.05);
  EXPECT_EQ(circles[1].fill, "red");
  EXPECT_NEAR(unit_x(circles[1].cx), 862, 0.05);
  EXPECT_NEAR(unit_y(circles[1].cy), 373, 0.05);
}

TEST_F(ShortDefectChart, FileReadsBackInAnIndependentReader) {
  if (!testing::HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg is not installed";
  AddShort(job, 1, 0.5, 1.0);
  AddShort(job, 6, 3.5, 0.93);
  DrawShortDefectChart(job, ',', nullptr);
  const std::optional<std::string> svg =
      testing::ConvertWithWmf2Svg(dir.File("rura1.wmf"));
  ASSERT_TRUE(svg);
  EXPECT_NE(svg->find("stroke:green"), std::string::npos);
  const std::vector<testing::SvgEllipse> circles = testing::SvgEllipses(*svg);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].fill, "blue");
  EXPECT_EQ(circles[1].fill, "red");
  std::vector<std::string> texts = testing::SvgTexts(*svg);
  for (const char* wanted : {"1.0", "0,9", "0,8", "0,7", "L*"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end())
        << wanted;
  }
}

struct FileNameCase {
  const char* name;
  const char* data_file;
  int digit;
  const char* chart;
};

const FileNameCase kFileNameCases[] = {
    {"ShortDefects", "D:\\dane\\rura.txt", 1, "D:\\dane\\rura1.wmf"},
    {"LongDefects", "D:\\dane\\rura.txt", 2, "D:\\dane\\rura2.wmf"},
    {"OneLetterName", "C:\\x.txt", 1, "C:\\x1.wmf"},
    {"FourLetterExtension", "x.text", 1, "x.1.wmf"},
    {"PolishLettersInTheName", "/dane/łódź.txt", 2, "/dane/łódź2.wmf"},
    {"PolishLettersInTheExtension", "/dane/rura.żół", 1, "/dane/rura1.wmf"},
};

class ChartFile : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ChartFile, ReplacesTheLastFourCharacters) {
  const FileNameCase& c = GetParam();
  EXPECT_EQ(ChartFileName(c.data_file, c.digit), c.chart);
}

INSTANTIATE_TEST_SUITE_P(ChartFileName, ChartFile,
                         ::testing::ValuesIn(kFileNameCases),
                         RowName<FileNameCase>);

TEST_F(DefectChart, ReportsAChartFileThatCannotBeCreated) {
  SetUpPipe(job, dir.File("brak/rura.txt"));
  AddShort(job, 1, 0.5, 1.0);
  AddShort(job, 6, 3.5, 0.93);
  RecordingView view;
  try {
    DrawShortDefectChart(job, ',', &view);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file " + dir.File("brak/rura1.wmf"));
  }
  EXPECT_EQ(view.clears, 1);
  EXPECT_EQ(view.shows, 0);
}

// ---- Axes that FitAxis cannot round ----

struct FallbackCase {
  const char* name;
  std::optional<Extent> extent;
  bool refine;
  AxisPrecision precision;
  long double hi, lo, range;
  int intervals;
  bool holds_extent = true;  // false only for the last resort
};

const long double kTenth = 1 / 10.0L;

const FallbackCase kFallbackCases[] = {
    {"NoValue", std::nullopt, true, AxisPrecision::kExtended, 1, 0, 1, 10},
    {"EveryValue0", Extent{0, 0}, false, AxisPrecision::kDouble, 1, 0, 1, 10},
    // From 0 up to 0.375 rounded up: 0.4 in 4 intervals.
    {"From0", Extent{0, 0.375}, false, AxisPrecision::kDouble, 0.4, 0, 0.4, 4},
    // 1.2829 refined: 12.829 -> 13 tenths.
    {"From0Refined", Extent{0, 1.2829}, true, AxisPrecision::kExtended,
     13 * kTenth, 0, 13 * kTenth, 13},
    // -1.08 refined: -10.8 -> -11 tenths.
    {"UpTo0", Extent{-1.08, 0}, true, AxisPrecision::kExtended, 0, -11 * kTenth,
     11 * kTenth, 11},
    // One unit of the last digit on either side of a whole mantissa.
    {"Single0_5", Extent{0.5, 0.5}, false, AxisPrecision::kDouble, 0.6,
     static_cast<double>(static_cast<long double>(0.6) - 0.2), 0.2, 20},
    {"Single1_0Refined", Extent{1, 1}, true, AxisPrecision::kExtended,
     11 * kTenth, 11 * kTenth - 2 * kTenth, 2 * kTenth, 20},
    {"Single1_0Plain", Extent{1, 1}, false, AxisPrecision::kDouble, 2, 0, 2,
     20},
    {"SingleMinus0_5", Extent{-0.5, -0.5}, true, AxisPrecision::kExtended,
     -4 * kTenth, -4 * kTenth - 2 * kTenth, 2 * kTenth, 20},
    // Widening the largest double leaves the double range: the last resort.
    {"SingleLargestDouble", Extent{DBL_MAX, DBL_MAX}, false,
     AxisPrecision::kDouble, 1, 0, 1, 10, false},
    // An extent FitAxis rounds is left to it.
    {"Fitted", Extent{0.125, 0.375}, true, AxisPrecision::kDouble, 0.4,
     static_cast<double>(static_cast<long double>(0.4) - 0.3), 0.3, 3},
};

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, IsANaturalAxis) {
  const FallbackCase& c = GetParam();
  const TChartAxis axis = ChartAxis(c.extent, 894, c.refine, c.precision);
  EXPECT_EQ(axis.Hi, c.hi);
  EXPECT_EQ(axis.Lo, c.lo);
  EXPECT_EQ(axis.Range, c.range);
  EXPECT_EQ(axis.Intervals, c.intervals);
  EXPECT_EQ(axis.Scale, static_cast<double>(894 / c.range));
  EXPECT_EQ(axis.Step, static_cast<double>(c.range / c.intervals));
  if (c.extent && c.holds_extent) {
    EXPECT_LE(axis.Lo, c.extent->smallest);
    EXPECT_GE(axis.Hi, c.extent->largest);
  }
}

INSTANTIATE_TEST_SUITE_P(ChartAxis, Fallback,
                         ::testing::ValuesIn(kFallbackCases),
                         RowName<FallbackCase>);

// A chart whose axes need the fallback is drawn, saved and shown like any
// other, and its points stay inside the frame.
void ExpectDrawnInsideTheFrame(const Job& job, const TChartSpec& spec,
                               const std::string& file,
                               std::vector<std::string>* texts = nullptr) {
  RecordingView view;
  DrawDefectChart(job, spec, ',', &view);
  EXPECT_EQ(view.clears, 1);
  EXPECT_EQ(view.shows, 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  for (const Primitive& p : view.shown) {
    if (p.op != Op::kEllipse) continue;
    const int x = (p.x1 + p.x2) / 2;
    const int y = (p.y1 + p.y2) / 2;
    EXPECT_GE(x, kPlotLeft);
    EXPECT_LE(x, kPlotLeft + kPlotWidth);
    EXPECT_GE(y, kPlotTop);
    EXPECT_LE(y, kPlotTop + kPlotHeight);
  }
  if (texts != nullptr) *texts = Only(view.shown, Op::kTextOut);
  if (testing::HaveWmf2Svg()) {
    EXPECT_TRUE(testing::ConvertWithWmf2Svg(file)) << file;
  }
}

TEST_F(DefectChartFallback, NoShortDefect) {
  AddDefect(job, 600, 1);
  AddDefect(job, 600, 3);
  AssessDefects(job);
  std::vector<std::string> texts;
  ExpectDrawnInsideTheFrame(job, ShortDefectChartSpec(), dir.File("rura1.wmf"),
                            &texts);
  // Both axes 0 to 1 in tenths.
  ASSERT_GE(texts.size(), 24u);
  EXPECT_EQ(texts[0], "TextOut 17 462   0");
  EXPECT_EQ(texts[2], "TextOut 17 416 0,1");  // 467 - 46.4 -> 421
  EXPECT_EQ(texts[11], "TextOut 17 1   1");
  EXPECT_EQ(texts[12], "TextOut 39 471 0");
  EXPECT_EQ(texts[13], "TextOut 125 471 0,1");  // 43 + 89.4 -> 132
  EXPECT_EQ(texts[22], "TextOut 918 471    1");
}

TEST_F(DefectChartFallback, SingleLongDefectWithWholeMantissa) {
  // Depth 4 in Wall 8: d/t 0.5 alone gives a zero span; the d/t axis runs
  // from 0.4 to 0.6 in 20 intervals and the point stands in its middle.
  AddDefect(job, 600, 4);
  AssessDefects(job);
  ASSERT_FALSE(job.Defects[1].IsShort);
  std::vector<std::string> texts;
  ExpectDrawnInsideTheFrame(job, LongDefectChartSpec(), dir.File("rura2.wmf"),
                            &texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 39 471 0,4"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 918 471 0,6"),
            texts.end());
  // LongReduction 0.6414 on 0.6 to 0.7: y = 467 - nint(192.24) = 275.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 490 275 1"),
            texts.end());
}

TEST_F(DefectChartFallback, DepthRatioOfZero) {
  AddDefect(job, 600, 0);  // d/t 0 alone: the d/t axis runs from 0 to 1
  AssessDefects(job);
  std::vector<std::string> texts;
  ExpectDrawnInsideTheFrame(job, LongDefectChartSpec(), dir.File("rura2.wmf"),
                            &texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 918 471    1"),
            texts.end());

  AddDefect(job, 600, 3);  // with d/t 0.375 beside it: 0 to 0.4
  AssessDefects(job);
  ExpectDrawnInsideTheFrame(job, LongDefectChartSpec(), dir.File("rura2.wmf"),
                            &texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 918 471 0,4"),
            texts.end());
}

TEST_F(DefectChartFallback, LongReductionOfZero) {
  // Depth equal to Wall: d/t 1 and a long-defect pressure of 0.
  AddDefect(job, 600, 8);
  AssessDefects(job);
  ASSERT_EQ(job.Defects[1].LongReduction, 0);
  std::vector<std::string> texts;
  ExpectDrawnInsideTheFrame(job, LongDefectChartSpec(), dir.File("rura2.wmf"),
                            &texts);
  EXPECT_EQ(texts[0], "TextOut 14 462   0");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 39 471 0,9"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut 918 471 1,1"),
            texts.end());
}

TEST_F(DefectChartFallback, NothingLoaded) {
  job.Defects[1].IsShort = true;  // a slot beyond DefectCount 0
  job.Defects[1].Depth = 4;
  job.Defects[1].Wall = 8;
  ExpectDrawnInsideTheFrame(job, ShortDefectChartSpec(), dir.File("rura1.wmf"));
  ExpectDrawnInsideTheFrame(job, LongDefectChartSpec(), dir.File("rura2.wmf"));
  RecordingView view;
  DrawShortDefectChart(job, ',', &view);
  EXPECT_TRUE(Only(view.shown, Op::kEllipse).empty());
}

}  // namespace
}  // namespace tubalis
