/*
 * Tests of LoadDataFile, which reads a header of titles, a label and a diameter, followed by one
 * eight-field line per defect, into a Job. The Load helper feeds bytes through an istringstream;
 * some tests pass a path to a temp file, a fixture or the bundled example instead. Parameterized
 * suites cover line-end layouts, the real and integer number grammars, files too short to hold a
 * header, and malformed files checked against the exact Polish message. Single tests cover the
 * defect table limit, what a failed load leaves in the Job, the observer callbacks, and failures
 * to open or read. Every test builds its own heap Job, so tests share no state.
 */
#include "job/data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using ::testing::HasSubstr;

// Eight header lines, CR LF, with "średnica" as the label in Windows-1250.
const std::string kHeader =
    "RAPORT INSPEKCJI\r\n"
    "Tytul pierwszy\r\n"
    "Tytul drugi\r\n"
    "\x9C" "rednica 508.0\r\n"
    "Nr  poloz. z/w godz.  L  W  d  t\r\n"
    "    [m]        [h]   [mm]\r\n"
    "----\r\n"
    "\r\n";

// Fields in order: number, position, code letter, clock, length, width, depth and wall;
// ReadsTheExampleDefectLine expects 1, 81.5, " z", 3.5, 45, 20, 2.1 and 8.7.
constexpr const char* kExampleLine = "   1      81.5 z   3.5 45.0 20.0 2.1 8.7";

// The job lives on the heap: 1000 slots are too large for comfort on the
// stack of a test.
std::unique_ptr<Job> NewJob() { return std::make_unique<Job>(); }

// With no observer given, a default LoadObserver is passed, with none of its callbacks assigned;
// the observer tests assign them as lambdas.
void Load(Job& job, const std::string& bytes, const LoadObserver& observer = {}) {
  std::istringstream in(bytes);
  LoadDataFile(job, in, observer);
}

// The DataFileError a load throws; fails the test when none is thrown.
DataFileError LoadError(Job& job, const std::string& bytes) {
  // Only DataFileError is caught here; any other exception escapes and fails the test on its own.
  try {
    Load(job, bytes);
  } catch (const DataFileError& e) {
    return e;
  }
  ADD_FAILURE() << "the load did not fail";
  // A dummy error lets the caller's checks run on. Its line -1 matches no line any case expects,
  // so those checks fail as well.
  return DataFileError("", -1);
}

// The position is 80 + nr followed by ".5", so DefectLine(1) gives 81.5 and DefectLine(1000) gives
// 1080.5. Only the length field can be replaced, and the real-number and failure cases use it to
// insert their text.
std::string DefectLine(int nr, const std::string& length = "45.0") {
  return "  " + std::to_string(nr) + "   " + std::to_string(80 + nr) + ".5 z   3.5 " +
         length + " 20.0 2.1 8.7";
}

// The file is written in binary so that CR LF bytes reach it unchanged; the stream is flushed and
// closed when it is destroyed, before the caller uses the path.
std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

// Slots are indexed from 1 to DefectCount; slots above the count are not read, and
// ShorterFileLowersTheCountAndKeepsHigherSlots checks them separately.
std::vector<int32_t> Numbers(const Job& job) {
  std::vector<int32_t> numbers;
  for (int i = 1; i <= job.DefectCount; ++i) numbers.push_back(job.Defects[i].Nr);
  return numbers;
}

using test_support::PrintTo;
using test_support::RowName;

// Side keeps the blank in front of the code letter, so it reads " z", not "z".
TEST(LoadDataFile, ReadsTheExampleDefectLine) {
  auto job = NewJob();
  Load(*job, kHeader + kExampleLine + "\r\n");
  ASSERT_TRUE(job->DataLoaded);
  ASSERT_EQ(job->DefectCount, 1);
  const TDefect& d = job->Defects[1];
  EXPECT_EQ(d.Nr, 1);
  EXPECT_EQ(d.Position, 81.5);
  EXPECT_EQ(d.Side, " z");
  EXPECT_EQ(d.Clock, 3.5);
  EXPECT_EQ(d.Length, 45.0);
  EXPECT_EQ(d.Width, 20.0);
  EXPECT_EQ(d.Depth, 0x1.0cccccccccccdp+1);  // 2.1 correctly rounded
  EXPECT_EQ(d.Wall, 0x1.1666666666666p+3);   // 8.7 correctly rounded
}

// A header with no defect lines loads. The label is exactly the first eight bytes of line four,
// and the diameter is read from the rest of that line.
TEST(LoadDataFile, ReadsTheHeader) {
  auto job = NewJob();
  Load(*job, kHeader);
  EXPECT_EQ(job->TitleLine1, "Tytul pierwszy");
  EXPECT_EQ(job->TitleLine2, "Tytul drugi");
  EXPECT_EQ(job->DiameterLabel, "\x9C" "rednica");
  EXPECT_EQ(job->Diameter, 508.0);
}

// Bytes above 0x7F, a tab and a NUL are all stored exactly as read; no text is converted.
TEST(LoadDataFile, KeepsWindows1250BytesOfTextsUnchanged) {
  // "Gazociąg DN500 Włocławek–Płock", "Inspekcja tłokiem MFL", a tab and a
  // NUL inside the label, "ó" as the code letter.
  const std::string title1 = "Gazoci\xB9g DN500 W\xB3oc\xB3" "awek\x96P\xB3ock";
  const std::string title2 = "Inspekcja t\xB3okiem MFL \x8C\x9F\xAF\xBF";
  // The length is given explicitly because the embedded NUL would otherwise end the literal early.
  const std::string label = std::string("D\t\0\xA5\xCA\xA3\x8C\x8F", 8);
  auto job = NewJob();
  // Line four is the eight-byte label followed directly by "508", so the diameter need not be
  // preceded by a blank. Lines five to eight are skipped, and the defect is on line nine.
  Load(*job, "x\r\n" + title1 + "\r\n" + title2 + "\r\n" + label + "508\r\n5\r\n6\r\n7\r\n8\r\n" +
                 "1 81.5 \xF3 3.5 45 20 2.1 8.7\r\n");
  EXPECT_EQ(job->TitleLine1, title1);
  EXPECT_EQ(job->TitleLine2, title2);
  EXPECT_EQ(job->DiameterLabel, label);
  EXPECT_EQ(job->Diameter, 508.0);
  EXPECT_EQ(job->Defects[1].Side, " \xF3");
}

struct LayoutCase {
  std::string name;
  std::string bytes;
  std::vector<int32_t> numbers;  // Nr of slots 1..DefectCount
};

// Line ends, blank lines and the end of the file: what loads, and as which
// defects.
std::vector<LayoutCase> LayoutCases() {
  // All three lines come from DefectLine, so every loaded defect has side " z" and wall 8.7, as
  // LoadsItsDefectLines requires.
  const std::string l1 = DefectLine(1), l2 = DefectLine(2), l3 = DefectLine(3);
  // These are the same eight header lines as kHeader, ended by a lone LF here and a lone CR below.
  const std::string lf_header =
      "R\nT1\nT2\n\x9C" "rednica 508.0\nh5\nh6\nh7\nh8\n";
  const std::string cr_header =
      "R\rT1\rT2\r\x9C" "rednica 508.0\rh5\rh6\rh7\rh8\r";
  // Together the cases show the following. Lines that are empty or hold only blanks, tabs or a
  // 0x01 byte are skipped anywhere after the header. Ctrl-Z (0x1A) ends the data even in the
  // middle of a line. Fields beyond the eighth are ignored. The last line needs no line end. CR,
  // LF and CR LF may be mixed in one file.
  return {
      {"LastLineWithLineEnd", kHeader + l1 + "\r\n" + l2 + "\r\n", {1, 2}},
      {"LastLineWithoutLineEnd", kHeader + l1 + "\r\n" + l2, {1, 2}},
      {"OneTrailingEmptyLine", kHeader + l1 + "\r\n" + l2 + "\r\n\r\n", {1, 2}},
      {"TrailingBlankLines", kHeader + l1 + "\r\n" + l2 + "\r\n  \t\r\n\r\n \x01 ", {1, 2}},
      {"TrailingBlanksWithoutLineEnd", kHeader + l1 + "   ", {1}},
      {"EmptyLinesBetweenDefects", kHeader + l1 + "\r\n\r\n  \r\n" + l2 + "\r\n", {1, 2}},
      {"EmptyLinesBeforeTheFirstDefect", kHeader + "\r\n\t\r\n" + l1 + "\r\n", {1}},
      {"LFLineEnds", lf_header + l1 + "\n" + l2 + "\n" + l3 + "\n", {1, 2, 3}},
      {"LFLineEndsTrailingEmptyLines", lf_header + l1 + "\n\n\n", {1}},
      {"CRLineEnds", cr_header + l1 + "\r" + l2 + "\r", {1, 2}},
      {"MixedLineEnds", "R\r\nT1\nT2\r\x9C" "rednica 508.0\n\rh6\r\nh7\nh8\r" + l1 + "\n" + l2,
       {1, 2}},
      {"CtrlZEndsTheData", kHeader + l1 + "\r\n\x1A" + l2 + "\r\n", {1}},
      {"CtrlZBehindALineEndAndBlanks", kHeader + l1 + "\r\n  \x1A" "garbage", {1}},
      {"CtrlZBehindTheLastField", kHeader + l1 + "\x1A" + l2, {1}},
      {"ExtraFieldsAreIgnored", kHeader + l1 + " 99 extra 12,5 \r\n" + l2, {1, 2}},
      {"ExactlyEightLines", kHeader, {}},
      {"EightLinesLastWithoutLineEnd", kHeader.substr(0, kHeader.size() - 2), {}},
      {"EightLinesAndBlankLines", kHeader + "\r\n  \r\n\t", {}},
  };
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// Each case must load without throwing, with diameter 508 and exactly the listed defect numbers in
// order.
TEST_P(Layout, LoadsItsDefectLines) {
  const LayoutCase& c = GetParam();
  auto job = NewJob();
  ASSERT_NO_THROW(Load(*job, c.bytes));
  EXPECT_TRUE(job->DataLoaded);
  EXPECT_EQ(Numbers(*job), c.numbers);
  EXPECT_EQ(job->Diameter, 508.0);
  for (int i = 1; i <= job->DefectCount; ++i) {
    EXPECT_EQ(job->Defects[i].Side, " z");
    EXPECT_EQ(job->Defects[i].Wall, 8.7);
  }
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, Layout,
                         ::testing::ValuesIn(LayoutCases()),
                         RowName<LayoutCase>);

struct LineEndCase {
  std::string name;
  std::string end;
};

class TitleLineEnd : public ::testing::TestWithParam<LineEndCase> {};

// The file has only four lines, fewer than a full header, yet it loads with count 0. The label "DN
// 500  " is the first eight bytes of "DN 500   508", and " 508" gives the diameter.
TEST_P(TitleLineEnd, EndsTheTitle) {
  const std::string& e = GetParam().end;
  auto job = NewJob();
  Load(*job, "R" + e + "Tytul 1" + e + "Tytul 2" + e + "DN 500   508" + e);
  EXPECT_EQ(job->TitleLine1, "Tytul 1");
  EXPECT_EQ(job->TitleLine2, "Tytul 2");
  EXPECT_EQ(job->DiameterLabel, "DN 500  ");
  EXPECT_EQ(job->Diameter, 508.0);
  EXPECT_EQ(job->DefectCount, 0);
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, TitleLineEnd,
                         ::testing::Values(LineEndCase{"CrLf", "\r\n"},
                                           LineEndCase{"Cr", "\r"},
                                           LineEndCase{"Lf", "\n"}),
                         RowName<LineEndCase>);

struct ShortCase {
  std::string name;
  std::string bytes;
  std::string title1, title2, label;
};

// A file that ends before the diameter loads rather than failing. CtrlZOnly shows that Ctrl-Z as
// the first byte ends the input before the report line, so the text behind it is ignored.
// LabelWithoutDiameter shows that a blank rest of line four and a blank line five leave the
// diameter at 0 without an error.
const ShortCase kShortCases[] = {
    {"EmptyFile", "", "", "", ""},
    {"CtrlZOnly", "\x1A" "R\r\nT1", "", "", ""},
    {"OneLine", "R", "", "", ""},
    {"TitlesOnly", "R\r\nT1\r\nT2", "T1", "T2", ""},
    {"LabelWithoutDiameter", "R\r\nT1\r\nT2\r\nDN500 mm  \r\n \r\n", "T1", "T2", "DN500 mm"},
};

class ShortFile : public ::testing::TestWithParam<ShortCase> {};

// The count is preset to 7 to show that a successful short load resets it to 0 and does not keep
// the earlier value.
TEST_P(ShortFile, LoadsWithEmptyTextsAndZeroDiameter) {
  const ShortCase& c = GetParam();
  auto job = NewJob();
  job->DefectCount = 7;
  Load(*job, c.bytes);
  EXPECT_TRUE(job->DataLoaded);
  EXPECT_EQ(job->TitleLine1, c.title1);
  EXPECT_EQ(job->TitleLine2, c.title2);
  EXPECT_EQ(job->DiameterLabel, c.label);
  EXPECT_EQ(job->Diameter, 0.0);
  EXPECT_EQ(job->DefectCount, 0);
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, ShortFile, ::testing::ValuesIn(kShortCases),
                         RowName<ShortCase>);

// A label shorter than eight characters leaves the diameter to the next
// line; the rest of that line is skipped and the header ends one line later.
TEST(LoadDataFile, ShortLineFourTakesTheDiameterFromLineFive) {
  // Trace: "DN" is two bytes, so it becomes the label and line five "  508.0 mm" supplies 508.
  // Line nine "h9 7 7 7" would fail as a defect line, because h9 is no integer, so loading defect
  // 4 from line ten shows the header took nine lines here.
  auto job = NewJob();
  Load(*job, "R\r\nT1\r\nT2\r\nDN\r\n  508.0 mm\r\nh6\r\nh7\r\nh8\r\nh9 7 7 7\r\n" +
                 DefectLine(4) + "\r\n");
  EXPECT_EQ(job->DiameterLabel, "DN");
  EXPECT_EQ(job->Diameter, 508.0);
  EXPECT_EQ(Numbers(*job), std::vector<int32_t>{4});
}

TEST(LoadDataFile, LabelIsTheFirstEightCharactersWhateverTheyAre) {
  auto job = NewJob();
  // The label is the first eight bytes "\t D 5 0 ", blanks and tab included. The remaining
  // "0508.0" parses as 508.0 despite its leading zero.
  Load(*job, "R\r\nT1\r\nT2\r\n\t D 5 0 0508.0\r\n");
  EXPECT_EQ(job->DiameterLabel, "\t D 5 0 ");
  EXPECT_EQ(job->Diameter, 508.0);
}

struct RealCase {
  std::string name;
  std::string text;
  double value;
};

// Each text stands in the Length field of a defect line.
const RealCase kRealCases[] = {
    {"CapitalExponent", "1.5E2", 150.0},
    {"ExponentWithPlus", "1.5e+2", 150.0},
    {"NegativeExponent", "15e-1", 1.5},
    {"Plus", "+7", 7.0},
    {"Minus", "-0.25", -0.25},
    {"NoDigitAfterThePoint", "5.", 5.0},
    {"NoDigitBeforeThePoint", ".5", 0.5},
    {"MinusPointExponent", "-.5e1", -5.0},
    {"LeadingAndTrailingZeros", "007.50", 7.5},
    {"OneTenthCorrectlyRounded", "0.1", 0x1.999999999999ap-4},
    // 2^53 + 1 is a tie between two doubles and goes to the even one; a
    // digit far behind it breaks the tie upwards.
    {"TieGoesToEven", "9007199254740993", 0x1p53},
    {"FarDigitBreaksTheTie", "9007199254740993.00000000000000000000000000001",
     0x1.0000000000001p53},
    {"LargestDouble", "1.7976931348623157e308",
     std::numeric_limits<double>::max()},
    {"SmallestSubnormal", "4.9406564584124654e-324", 0x1p-1074},
    // Below the smallest subnormal: the nearest double.
    {"BelowTheSmallestSubnormal", "1e-400", 0.0},
    {"HugeNegativeExponent", "1e-99999999999999999999", 0.0},
    {"ZeroWithHugeExponent", "0e99999999999999999999", 0.0},
    // 64 characters are the longest run.
    {"SixtyFourCharacters", "1." + std::string(62, '0'), 1.0},
};

class RealNumber : public ::testing::TestWithParam<RealCase> {};

// The grammar is an optional sign, digits with at most one point and at least one digit, and an
// optional exponent with optional sign and required digits. Results are correctly rounded, values
// below the smallest subnormal become zero, and a field may hold at most 64 characters. The
// failure cases show that inf, nan and hexadecimal reals are refused.
TEST_P(RealNumber, FollowsTheGrammar) {
  const RealCase& c = GetParam();
  auto job = NewJob();
  Load(*job, kHeader + DefectLine(1, c.text) + "\r\n");
  EXPECT_EQ(job->Defects[1].Length, c.value);
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, RealNumber, ::testing::ValuesIn(kRealCases),
                         RowName<RealCase>);

// EXPECT_EQ with 0.0 also passes for -0.0, so signbit is the check that proves the sign was kept.
TEST(LoadDataFile, NegativeValueBelowTheSmallestSubnormalIsMinusZero) {
  auto job = NewJob();
  Load(*job, kHeader + DefectLine(1, "-1e-400") + "\r\n");
  EXPECT_EQ(job->Defects[1].Length, 0.0);
  EXPECT_TRUE(std::signbit(job->Defects[1].Length));
}

struct IntegerCase {
  std::string name;
  std::string text;
  int32_t value;
};

// Integers are decimal with an optional sign, or hexadecimal after "$", "x", "X", "0x" or "0X"
// with no sign allowed. They may be up to 32 characters long and must fit int32_t.
const IntegerCase kIntegerCases[] = {
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", std::numeric_limits<int32_t>::min()},
    {"Plus", "+12", 12},
    {"MinusZero", "-0", 0},
    {"LeadingZeros", "007", 7},
    {"DollarHexadecimal", "$1F", 31},
    {"DollarHexadecimalLowerCase", "$ff", 255},
    {"XHexadecimal", "x1f", 31},
    {"CapitalXHexadecimal", "X10", 16},
    {"ZeroXHexadecimalLargest", "0x7FFFFFFF", 2147483647},
    {"CapitalZeroXHexadecimalZero", "0X0", 0},
    {"ThirtyTwoCharacterHexadecimal", "$" + std::string(30, '0') + "1", 1},
    {"ThirtyTwoCharacterDecimal", std::string(31, '0') + "9", 9},
};

class DefectNumber : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(DefectNumber, FollowsTheGrammar) {
  const IntegerCase& c = GetParam();
  auto job = NewJob();
  // The number is the first field, so here the line begins with the text itself and no leading
  // blanks.
  Load(*job, kHeader + c.text + " 81.5 z 3.5 45 20 2.1 8.7\r\n");
  EXPECT_EQ(job->Defects[1].Nr, c.value);
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, DefectNumber,
                         ::testing::ValuesIn(kIntegerCases), RowName<IntegerCase>);

// The line is the expected DataFileError::line(). An empty message means only the "Wiersz N: "
// prefix is checked.
struct FailureCase {
  std::string name;
  std::string bytes;
  int line;
  std::string message;  // the whole what()
};

// Every failure names its line, the field and the value in one sentence.
std::vector<FailureCase> FailureCases() {
  // head is the header plus one valid defect on line nine, so in most cases the faulty line is
  // line ten.
  const std::string l1 = DefectLine(1);
  const std::string head = kHeader + l1 + "\r\n";
  const std::string int_range = " spoza zakresu od -2147483648 do 2147483647.";
  // Lines are counted from 1, and CR LF, a lone CR and a lone LF each end one line. Empty lines
  // count too: DefectBehindEmptyLines fails on 9 + 3 + 1 = 13. A lone LF inside a defect line ends
  // it, which leaves fields missing. Values longer than the limit are quoted cut short with an
  // ellipsis. Hexadecimal is read as unsigned, so $80000000 is refused instead of wrapping to the
  // smallest int32_t.
  return {
      {"TwoBlanksBeforeTheCodeLetter", head + "  2   81.5  z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „godzina” ma niepoprawną wartość „z”."},
      {"CodeLetterGluedToThePosition", head + "  2   81.5z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „położenie” ma niepoprawną wartość „81.5z”."},
      {"DecimalComma", head + "  2   81.5 z 3.5 12,5 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „długość” ma niepoprawną wartość „12,5”."},
      {"SecondPoint", head + "  2   81.5 z 3.5 45 20 2.1.1 8.7\r\n", 10,
       "Wiersz 10: pole „głębokość” ma niepoprawną wartość „2.1.1”."},
      {"Windows1250LetterInANumber", head + "  2   81.5 z 3.5 45 20 2.1 8,\xB3\r\n", 10,
       "Wiersz 10: pole „grubość ścianki” ma niepoprawną wartość „8,ł”."},
      {"MissingWall", head + "  2   81.5 z 3.5 45 20 2.1\r\n" + l1 + "\r\n", 10,
       "Wiersz 10: brak pola „grubość ścianki”; każdy wiersz wady musi zawierać "
       "osiem pól: numer, położenie, kod strony, godzinę, długość, szerokość, "
       "głębokość i grubość ścianki."},
      {"MissingFieldsOnTheLastLine", head + "  2   81.5 z 3.5 45", 10, ""},
      {"MissingFieldsBeforeCtrlZ", head + "  2   81.5 z 3.5 45 20\x1A 2.1 8.7", 10, ""},
      {"PositionAtTheLineEnd", head + "  2   81.5\r\n z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"LoneLFInsideADefectLine", head + "  2   81.5 z 3.5\n45 20 2.1 8.7\r\n", 10, ""},
      {"BarePoint", head + "  2   . z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"ExponentWithoutDigits", head + "  2   81.5 z 3.5 1e 20 2.1 8.7\r\n", 10, ""},
      {"ExponentSignWithoutDigits", head + "  2   81.5 z 3.5 1e+ 20 2.1 8.7\r\n", 10, ""},
      {"SignAlone", head + "  2   81.5 z 3.5 - 20 2.1 8.7\r\n", 10, ""},
      {"Infinity", head + "  2   81.5 z 3.5 inf 20 2.1 8.7\r\n", 10, ""},
      {"NotANumber", head + "  2   81.5 z 3.5 nan 20 2.1 8.7\r\n", 10, ""},
      {"HexadecimalReal", head + "  2   81.5 z 3.5 0x1p3 20 2.1 8.7\r\n", 10, ""},
      {"OverflowingReal", head + "  2   81.5 z 3.5 1.8e308 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „długość” ma wartość „1.8e308” przekraczającą zakres liczb "
       "rzeczywistych."},
      {"65CharacterReal", head + "  2   1." + std::string(63, '0') + " z 3.5 45 20 2.1 8.7\r\n",
       10,
       "Wiersz 10: wartość pola „położenie” jest dłuższa niż 64 znaki: "
       "„1.0000000000000000000000…”."},
      {"IntegerTooLarge", head + "2147483648 81.5 z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „numer wady” ma wartość „2147483648”" + int_range},
      {"IntegerTooSmall", head + "-2147483649 81.5 z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „numer wady” ma wartość „-2147483649”" + int_range},
      {"HexadecimalAboveInt32", head + "$FFFFFFFF 81.5 z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „numer wady” ma wartość „$FFFFFFFF”" + int_range},
      {"HexadecimalSignBit", head + "$80000000 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"HexadecimalBeyond64Bits", head + "$10000000000000000 81.5 z 3.5 45 20 2.1 8.7\r\n",
       10, ""},
      {"IntegerWithAPoint", head + "12.0 81.5 z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „numer wady” ma niepoprawną wartość „12.0”, a powinno mieć "
       "liczbę całkowitą."},
      {"IntegerWithALetter", head + "12a 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"IntegerWithAnExponent", head + "1e3 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"TwoSignsBeforeAnInteger", head + "+-2 81.5 z 3.5 45 20 2.1 8.7\r\n", 10,
       "Wiersz 10: pole „numer wady” ma niepoprawną wartość „+-2”, a powinno mieć "
       "liczbę całkowitą."},
      {"SignBeforeHexadecimal", head + "-$1F 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"PlusBeforeHexadecimal", head + "+0x1F 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"HexadecimalWithoutDigits", head + "0x 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"DollarAlone", head + "$ 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"BadHexadecimalDigit", head + "$1G 81.5 z 3.5 45 20 2.1 8.7\r\n", 10, ""},
      {"33CharacterInteger", head + std::string(32, '0') + "1 81.5 z 3.5 45 20 2.1 8.7\r\n",
       10,
       "Wiersz 10: wartość pola „numer wady” jest dłuższa niż 32 znaki: "
       "„000000000000000000000000…”."},
      {"MalformedDiameter", "R\r\nT1\r\nT2\r\n\x9C" "rednica 508,0\r\n", 4,
       "Wiersz 4: pole „średnica” ma niepoprawną wartość „508,0”."},
      {"DiameterOnALaterLine", "R\r\nT1\r\nT2\r\nDN\r\n\r\n\r\n x508\r\n", 7, ""},
      {"DefectBehindEmptyLines", head + "\r\n\r\n\r\n1 81.5 z 3.5 45 20 2.1 8.7x\r\n", 13,
       ""},
      {"LoneLFLineEndsCount", "R\nT1\nT2\n\x9C" "rednica 508\n5\n6\n7\n8\n\n" +
                                       DefectLine(1, "4,5") + "\n",
       10, "Wiersz 10: pole „długość” ma niepoprawną wartość „4,5”."},
      {"LoneCRLineEndsCount", "R\rT1\rT2\r\x9C" "rednica 508\r5\r6\r7\r8\r" +
                                      DefectLine(1, "4,5") + "\r",
       9, ""},
  };
}

class MalformedFile : public ::testing::TestWithParam<FailureCase> {};

// The contract of a failed load: the job is not loaded and keeps the
// earlier job's defect count.
TEST_P(MalformedFile, FailsWithLineAndCause) {
  const FailureCase& c = GetParam();
  auto job = NewJob();
  job->DataLoaded = true;
  job->DefectCount = 7;
  const DataFileError e = LoadError(*job, c.bytes);
  EXPECT_EQ(e.line(), c.line);
  if (!c.message.empty()) {
    EXPECT_EQ(std::string(e.what()), c.message);
  } else {
    EXPECT_THAT(e.what(), HasSubstr("Wiersz " + std::to_string(c.line) + ": "));
  }
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DefectCount, 7);
}

INSTANTIATE_TEST_SUITE_P(LoadDataFile, MalformedFile,
                         ::testing::ValuesIn(FailureCases()),
                         RowName<FailureCase>);

// The defects are numbered 1..count, with positions 81.5 upward as produced by DefectLine.
std::string ManyDefects(int count) {
  std::string bytes = kHeader;
  for (int nr = 1; nr <= count; ++nr) bytes += DefectLine(nr) + "\r\n";
  return bytes;
}

// Position 1080.5 = 80 + 1000 + 0.5 confirms that the last slot holds defect kMaxDefects = 1000.
// The trailing blank lines after a full table are still accepted.
TEST(LoadDataFile, ReadsAThousandDefects) {
  auto job = NewJob();
  Load(*job, ManyDefects(kMaxDefects) + "\r\n  \r\n");
  EXPECT_TRUE(job->DataLoaded);
  ASSERT_EQ(job->DefectCount, kMaxDefects);
  EXPECT_EQ(job->Defects[kMaxDefects].Nr, kMaxDefects);
  EXPECT_EQ(job->Defects[kMaxDefects].Position, 1080.5);
}

// One defect more than the table holds refuses the file; no defect is
// dropped silently and nothing is written beyond the last slot.
TEST(LoadDataFile, RefusesMoreThanAThousandDefects) {
  auto job = NewJob();
  job->DefectCount = 3;
  job->DataLoaded = true;
  const DataFileError e = LoadError(*job, ManyDefects(kMaxDefects + 1));
  EXPECT_EQ(e.line(), 8 + kMaxDefects + 1);
  EXPECT_STREQ(e.what(),
               "Wiersz 1009: plik zawiera więcej niż 1000 wad, a tabela wad mieści "
               "najwyżej 1000.");
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DefectCount, 3);
}

// A later load that fails halfway leaves no job loaded and keeps the earlier
// job's defect count; the same file as before then loads again.
TEST(LoadDataFile, FailedLoadIsNotLoadedAndKeepsTheEarlierCount) {
  // The path overload sets DataFileName even when the load fails, and prefixes the message with
  // "Plik <path>, " followed by a lower-case "wiersz".
  auto job = NewJob();
  std::string first = kHeader;
  for (int nr = 1; nr <= 5; ++nr) first += DefectLine(nr) + "\r\n";
  const std::string first_path = WriteTempFile("pierwszy.txt", first);
  LoadDataFile(*job, first_path);
  ASSERT_TRUE(job->DataLoaded);
  ASSERT_EQ(job->DefectCount, 5);

  const std::string second =
      "X\r\nNowy 1\r\nNowy 2\r\nDN 400  406.4\r\n\r\n\r\n\r\n\r\n"
      "11 1.5 w 1 2 3 4 5\r\n"
      "12 2.5 w 6 7 8 9 10\r\n"
      "13 3.5 w 11 12 13 4,5 15\r\n"
      "14 4.5 w 16 17 18 19 20\r\n";
  const std::string second_path = WriteTempFile("drugi.txt", second);
  try {
    LoadDataFile(*job, second_path);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.line(), 11);
    EXPECT_EQ(std::string(e.what()), "Plik " + second_path +
                                         ", wiersz 11: pole „głębokość” ma niepoprawną "
                                         "wartość „4,5”.");
  }
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DataFileName, second_path);
  EXPECT_EQ(job->DefectCount, 5);

  // Reloading the first file restores its titles and defects in full after the failed load.
  LoadDataFile(*job, first_path);
  EXPECT_TRUE(job->DataLoaded);
  EXPECT_EQ(job->DataFileName, first_path);
  EXPECT_EQ(job->DefectCount, 5);
  EXPECT_EQ(Numbers(*job), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(job->TitleLine1, "Tytul pierwszy");
}

// Only the count and slot 1 change; slots 2 and 4 still hold Nr 2 and 4 from the earlier
// four-defect load.
TEST(LoadDataFile, ShorterFileLowersTheCountAndKeepsHigherSlots) {
  auto job = NewJob();
  Load(*job, ManyDefects(4));
  Load(*job, kHeader + "9 1 w 1 1 1 1 1\r\n");
  EXPECT_TRUE(job->DataLoaded);
  EXPECT_EQ(Numbers(*job), std::vector<int32_t>{9});
  EXPECT_EQ(job->Defects[2].Nr, 2);
  EXPECT_EQ(job->Defects[4].Nr, 4);
}

// Each callback fires as soon as its value is parsed, so all three arrive before the defect line
// fails. std::to_string prints 508 as "508.000000".
TEST(LoadDataFile, ObserverSeesTitlesAndDiameterBeforeALaterFailure) {
  std::vector<std::string> events;
  LoadObserver observer;
  observer.title_line1_read = [&](const std::string& t) { events.push_back("1:" + t); };
  observer.title_line2_read = [&](const std::string& t) { events.push_back("2:" + t); };
  observer.diameter_read = [&](double d) { events.push_back("D:" + std::to_string(d)); };
  auto job = NewJob();
  std::istringstream in(kHeader + DefectLine(1, "12,5"));
  EXPECT_THROW(LoadDataFile(*job, in, observer), DataFileError);
  EXPECT_EQ(events, (std::vector<std::string>{"1:Tytul pierwszy", "2:Tytul drugi",
                                              "D:508.000000"}));
}

// In "DN500   x", the label is "DN500   " and "x" is not a number. Both title callbacks fire, but
// diameter_read does not.
TEST(LoadDataFile, ObserverIsNotCalledForValuesNotReached) {
  int calls = 0;
  LoadObserver observer;
  observer.title_line1_read = [&](const std::string&) { ++calls; };
  observer.title_line2_read = [&](const std::string&) { ++calls; };
  observer.diameter_read = [&](double) { ++calls; };
  auto job = NewJob();
  std::istringstream in("R\r\nT1\r\nT2\r\nDN500   x\r\n");
  EXPECT_THROW(LoadDataFile(*job, in, observer), DataFileError);
  EXPECT_EQ(calls, 2);
}

// The stream overload never writes DataFileName.
TEST(LoadDataFile, StreamLoadLeavesTheFileNameAlone) {
  auto job = NewJob();
  job->DataFileName = "/dane/stary.txt";
  Load(*job, kHeader);
  EXPECT_EQ(job->DataFileName, "/dane/stary.txt");
}

TEST(LoadDataFile, FileThatCannotBeOpenedFailsWithTheSystemsReason) {
  auto job = NewJob();
  job->DataLoaded = true;
  job->DefectCount = 2;
  const std::string path = ::testing::TempDir() + "nie_ma_takiego_pliku.txt";
  std::filesystem::remove(path);
  try {
    LoadDataFile(*job, path);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(std::string(e.what()),
              "Nie można otworzyć pliku " + path + ": " + std::strerror(ENOENT) + ".");
  }
  EXPECT_EQ(job->DataFileName, path);
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DefectCount, 2);
}

TEST(LoadDataFile, DirectoryFailsAsAReadError) {
  auto job = NewJob();
  const std::string path = ::testing::TempDir();
  try {
    LoadDataFile(*job, path);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr(path));
    EXPECT_EQ(e.line(), 0);
  }
  EXPECT_FALSE(job->DataLoaded);
}

TEST(LoadDataFile, NamedPipeIsRefusedWithoutWaitingForAWriter) {
  // Opening a pipe for reading would block until a writer appears: the
  // window would hang on a pipe named like a data file.
  const std::string path = ::testing::TempDir() + "/potok.txt";
  // A FIFO left over from an earlier run would make mkfifo fail with EEXIST, so it is removed
  // first.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto job = NewJob();
  try {
    LoadDataFile(*job, path);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr("nie jest zwykłym plikiem"));
  }
  EXPECT_FALSE(job->DataLoaded);
  std::filesystem::remove(path);
}

// The loader must report the bad stream as a DataFileError instead of treating it as the end of
// the file.
TEST(LoadDataFile, StreamReadErrorFails) {
  // A stream whose buffer throws on reading: istream turns it into badbit.
  struct FailingBuffer : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("disk"); }
  } buffer;
  std::istream in(&buffer);
  auto job = NewJob();
  job->DataLoaded = true;
  EXPECT_THROW(LoadDataFile(*job, in), DataFileError);
  EXPECT_FALSE(job->DataLoaded);
}

// The ifstream of a missing file is already failed before any read. It must be refused, not loaded
// as an empty file, which ShortFile shows would succeed.
TEST(LoadDataFile, StreamThatFailedBeforeReadingIsNotAnEmptyFile) {
  std::ifstream in(::testing::TempDir() + "nie_ma_takiego_pliku.txt", std::ios::binary);
  auto job = NewJob();
  job->DataLoaded = true;
  EXPECT_THROW(LoadDataFile(*job, in), DataFileError);
  EXPECT_FALSE(job->DataLoaded);
}

TEST(LoadDataFile, RefusesEndlessInputAtTheSizeLimit) {
  // Blanks without end, as from a device file.
  struct EndlessBlanks : std::streambuf {
    char block[4096];
    // Each refill supplies 4096 more blanks and returns the first one, so the input has no end and
    // no line end.
    int_type underflow() override {
      std::memset(block, ' ', sizeof block);
      setg(block, block, block + sizeof block);
      return ' ';
    }
  } buffer;
  std::istream in(&buffer);
  auto job = NewJob();
  job->DataLoaded = true;
  try {
    LoadDataFile(*job, in);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_STREQ(e.what(), "Dane są większe niż 64 MiB.");
  }
  // The first line never ends within the limit, so no title is stored before the refusal.
  EXPECT_EQ(job->TitleLine1, "");
  EXPECT_FALSE(job->DataLoaded);
}

// A realistic file whose twelfth line lacks its wall thickness.
TEST(LoadDataFile, FixtureWithMissingWallNamesItsLine) {
  // This fixture is a realistic file whose line twelve lacks the wall field; the preset count 2
  // must survive the failure.
  const std::string path = std::string(TUBALIS_TEST_DATA) + "/brak_grubosci.txt";
  auto job = NewJob();
  job->DataLoaded = true;
  job->DefectCount = 2;
  try {
    LoadDataFile(*job, path);
    FAIL() << "the load did not fail";
  } catch (const DataFileError& e) {
    EXPECT_EQ(e.line(), 12);
    EXPECT_THAT(e.what(), HasSubstr("Plik " + path + ", wiersz 12: brak pola „grubość ścianki”"));
  }
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DefectCount, 2);
}

// The bundled example holds 46 defects numbered 1 to 46 in order, each with side " w" or " z" and
// a wall of at least 7.9.
TEST(LoadDataFile, ReadsTheBundledExample) {
  auto job = NewJob();
  LoadDataFile(*job, std::string(TUBALIS_EXAMPLES) + "/rura.txt");
  EXPECT_TRUE(job->DataLoaded);
  EXPECT_EQ(job->TitleLine1, "Gazoci\xB9g DN500 W\xB3oc\xB3" "awek\x96P\xB3ock");
  EXPECT_EQ(job->TitleLine2, "Inspekcja t\xB3okiem MFL, 2026");
  EXPECT_EQ(job->DiameterLabel, "\x9C" "rednica");
  EXPECT_EQ(job->Diameter, 508.0);
  EXPECT_EQ(job->DefectCount, 46);
  for (int i = 1; i <= job->DefectCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(job->Defects[i].Nr, i);
    EXPECT_TRUE(job->Defects[i].Side == " w" || job->Defects[i].Side == " z");
    EXPECT_GE(job->Defects[i].Wall, 7.9);
  }
}

}  // namespace
}  // namespace tubalis
