#include "common/number_forms.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/number_forms_reference.h"
#include "row_name.h"

namespace tubalis {
namespace {

using number_forms_internal::ReferenceFormatFixed;
using number_forms_internal::ReferenceFormatGeneral;
using number_forms_internal::ReferenceFormatNumber;
using number_forms_internal::ReferenceWriteFixed;

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();

// Each table row carries a name, so a failing row reads
// "Table/FormatFixedTable.MatchesExpected/CarryIntoNewIntegerDigit" and can
// be run alone with --gtest_filter.
using test_support::RowName;

// The tables' rows are worked by hand from the 18-digit expansion of the
// value (double literals are the double nearest the written decimal). The
// fast forms and the digit-by-digit reference must both give them.

struct GeneralCase {
  std::string_view name;
  long double value;
  char decimal;
  std::string_view expected;
};

void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.name; }

const GeneralCase kGeneralCases[] = {
    {"Zero", 0.0L, ',', "0"},
    {"NegativeZeroHasNoSign", -0.0L, ',', "0"},
    {"DecimalComma", 3.14, ',', "3,14"},
    {"DecimalPoint", 3.14, '.', "3.14"},
    {"Negative", -3.14, ',', "-3,14"},
    {"WholeNumber", 360, ',', "360"},
    {"IntegerZerosKept", 1200, ',', "1200"},
    {"BelowOne", 0.05, ',', "0,05"},
    {"DoubleBeyondFifteenDigitsCut", 8.4, ',', "8,4"},  // 8.40000000000000036
    {"OneTenth", 0.1, ',', "0,1"},
    // E = 15 is still plain, E = 16 switches to the exponent form.
    {"FifteenNinesStayPlain", 999999999999999.0L, ',', "999999999999999"},
    {"FifteenIntegerDigitsStayPlain", 123456789012345.0L, ',',
     "123456789012345"},
    {"SixteenIntegerDigitsTakeExponent", 1e15L, ',', "1E15"},
    {"ExponentFormWithDecimals", 1.5e15L, ',', "1,5E15"},
    {"NegativeExponentForm", -1e15L, ',', "-1E15"},
    {"SixteenDigitsRoundedToFifteen", 1234567890123456.0L, ',',
     "1,23456789012346E15"},
    // Rounding to 15 digits carries into a sixteenth integer digit.
    {"CarryIntoSixteenthIntegerDigit", 999999999999999.5L, ',', "1E15"},
    {"JustBelowTheCarry", 999999999999999.4L, ',', "999999999999999"},
    {"SixteenNinesCarryToE16", 9999999999999999.0L, ',', "1E16"},
    // E = -3 is still plain, E = -4 switches to the exponent form.
    {"TenThousandthStaysPlain", 0.0001, ',', "0,0001"},
    {"ThreeLeadingZerosStayPlain", 0.000123, ',', "0,000123"},
    {"LongestPlainFraction", 0.00099999, ',', "0,00099999"},
    {"FourLeadingZerosTakeExponent", 0.00001, ',', "1E-5"},
    {"SmallExponentFormComma", 0.000015, ',', "1,5E-5"},
    {"SmallExponentFormPoint", 0.000015, '.', "1.5E-5"},
    {"NegativeSmallExponentForm", -0.0000123, ',', "-1,23E-5"},
    // 16 nines round up into E = -3 and stay plain; 15 nines are kept.
    {"SixteenNinesRoundUpIntoPlain", 0.00009999999999999999L, ',', "0,0001"},
    {"FifteenNinesKeptInExponentForm", 0.0000999999999999999L, ',',
     "9,99999999999999E-5"},
    // Round-up into a new digit: 0.99999999999999999 (17 nines) keeps 17
    // nines in its 18 digits, the cut to 15 carries to 1.
    {"SeventeenNinesCarryToOne", 0.99999999999999999L, ',', "1"},
    {"FifteenNinesBelowOne", 0.999999999999999L, ',', "0,999999999999999"},
    {"NineNinetySix", 9.96, ',', "9,96"},
    // 18 digits of the double 0.3: 0.299999999999999989 -> 15 digits 0.3.
    {"DoubleThreeTenths", 0.3, ',', "0,3"},
    // 15 significant digits, the 16th (5) rounds up.
    {"SixteenthDigitFiveRoundsUp", 1.234567890123455L, ',',
     "1,23456789012346"},
    {"Googol", 1e100L, ',', "1E100"},
    {"OneOverGoogol", 1e-100L, ',', "1E-100"},
    {"LargestDouble", DBL_MAX, ',', "1,79769313486232E308"},
    {"SmallestNormalDoubleNegative", -DBL_MIN, ',', "-2,2250738585072E-308"},
    // 2^-33 = 1.16415321826934814453125E-10: 18 digits ...934814|45 ->
    // ...934814, 15 digits ...934|814 -> ...935.
    {"TwoToTheMinus33", 0x1p-33L, ',', "1,16415321826935E-10"},
    // 2^60 = 1152921504606846976: 18 digits 115292150460684697|6 -> ...698,
    // 15 digits 115292150460684|698 -> ...685.
    {"TwoToThe60", 0x1p60L, ',', "1,15292150460685E18"},
    {"Infinity", kInf, ',', "INF"},
    {"NegativeInfinity", -kInf, ',', "-INF"},
    {"NotANumber", kNan, ',', "NAN"},
};

class FormatGeneralTable : public testing::TestWithParam<GeneralCase> {};

TEST_P(FormatGeneralTable, MatchesExpected) {
  const GeneralCase& c = GetParam();
  EXPECT_EQ(FormatGeneral(c.value, c.decimal), c.expected);
  EXPECT_EQ(ReferenceFormatGeneral(c.value, {.decimal = c.decimal}),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatGeneralTable,
                         testing::ValuesIn(kGeneralCases),
                         RowName<GeneralCase>);

TEST(FormatGeneral, PrecisionOptionRoundsToThatManyDigits) {
  // 5 rounds up.
  EXPECT_EQ(FormatGeneral(12345, {.precision = 4, .decimal = ','}), "1,235E4");
  EXPECT_EQ(FormatGeneral(9999.6L, {.precision = 4, .decimal = ','}), "1E4");
  EXPECT_EQ(FormatGeneral(1234, {.precision = 4, .decimal = ','}), "1234");
  EXPECT_EQ(
      FormatGeneral(0.99999999999999999L, {.precision = 18, .decimal = ','}),
      "0,99999999999999999");
}

struct FixedCase {
  std::string_view name;
  long double value;
  int precision;
  int digits;
  std::string_view expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

const FixedCase kFixedCases[] = {
    {"OneDecimal", 8.4, 4, 1, "8,4"},
    {"DecimalZeroAdded", 10, 4, 1, "10,0"},
    {"NoDecimals", 12.3, 4, 0, "12"},
    {"Zero", 0, 4, 1, "0,0"},
    {"ZeroWithoutDecimals", 0, 4, 0, "0"},
    {"NegativeZero", -0.0L, 4, 1, "0,0"},
    // Carry into a new integer digit.
    {"CarryIntoNewIntegerDigit", 9.96, 4, 1, "10,0"},
    {"CarryIntoUnits", 6.99, 4, 1, "7,0"},
    {"CarryIntoFourthIntegerDigit", 999.96, 4, 1, "1000,0"},
    // Four integer digits with p = 4: whole number, decimal 0.
    {"FourIntegerDigitsRoundUp", 1234.5, 4, 1, "1235,0"},
    {"FourIntegerDigitsRoundDown", 1234.4, 4, 1, "1234,0"},
    // More integer digits than p: exponent form with p digits.
    {"FiveIntegerDigitsTakeExponent", 12000, 4, 1, "1,2E4"},
    {"TenThousandTakesExponent", 10000, 4, 1, "1E4"},
    {"ExponentFormRounded", 12345, 4, 1, "1,235E4"},
    // The carry of 9999.6 to 10000 leaves four digits too few.
    {"CarryPastPrecision", 9999.6L, 4, 1, "1E4"},
    {"ThreeDecimals", 0.998, 5, 3, "0,998"},
    // E + d <= 0: the first digit alone decides.
    {"FirstDigitFourRoundsDown", 0.04, 4, 1, "0,0"},
    {"FirstDigitFiveRoundsUp", 0.05, 4, 1, "0,1"},     // 0.0500000000000000003
    {"BeyondFirstDigit", 0.004, 4, 1, "0,0"},          // E + d = -1
    {"FirstDigitNineRoundsUp", 0.0096, 4, 2, "0,01"},  // E + d = 0
    {"FarBelowLastDecimal", 0.000015, 4, 1, "0,0"},
    // Negative values; those that round to zero lose the sign.
    {"Negative", -8.4, 4, 1, "-8,4"},
    {"NegativeRoundsToZero", -0.04, 4, 1, "0,0"},
    {"NegativeRoundsUp", -0.05, 4, 1, "-0,1"},
    {"NegativeRoundsToZeroThreeDecimals", -0.0004, 5, 3, "0,000"},
    {"NegativeExponentForm", -12000, 4, 1, "-1,2E4"},
    // Exact binary tie: half-up on the digit string.
    {"BinaryTieRoundsUp", 0.125, 4, 2, "0,13"},
    {"HalfRoundsUp", 2.5, 4, 0, "3"},
    {"NegativeHalfRoundsAway", -2.5, 4, 0, "-3"},
    // Double rounding: 18 digits first. The double 8.35 is
    // 8.34999999999999964..., the long double 8.35 expands to 8.35000...
    {"DoubleBelowTheTie", 8.35, 4, 1, "8,3"},
    {"LongDoubleAtTheTie", 8.35L, 4, 1, "8,4"},
    // 0.14999999999999999999L lies within 2^-67 of the literal, so its 18
    // digits are 0.150000000000000000 and one decimal gives 0,2; the double
    // 0.15 expands to 0.149999999999999994.
    {"ExpansionRoundsOntoTheTie", 0.14999999999999999999L, 4, 1, "0,2"},
    {"DoubleBelowTheTieOfOneDecimal", 0.15, 4, 1, "0,1"},
    {"ExpansionCarriesToOne", 0.9999999999999999999L, 4, 1, "1,0"},
    // Precision held to 2..18.
    {"PrecisionRaisedToTwo", 3.14159, 1, 3, "3,100"},
    {"PrecisionLoweredToEighteen", 3.14159, 30, 3, "3,142"},
    // 0.1 expands to 0.100000000000000005551 -> 18 digits ...0000006.
    {"EighteenDigitsThenZeros", 0.1, 18, 20, "0,10000000000000000600"},
    {"FifteenDigitsThenZeros", 0.1, 15, 20, "0,10000000000000000000"},
    {"DecimalsFilledWithZeros", 1.5, 4, 6, "1,500000"},
    {"NegativeDecimalsCountAsNone", -1.5, 4, -1, "-2"},
    {"Infinity", kInf, 4, 1, "INF"},
    {"NegativeInfinity", -kInf, 4, 1, "-INF"},
    {"NotANumber", kNan, 4, 1, "NAN"},
};

class FormatFixedTable : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTable, MatchesExpected) {
  const FixedCase& c = GetParam();
  const FixedOptions options{
      .precision = c.precision, .digits = c.digits, .decimal = ','};
  EXPECT_EQ(FormatFixed(c.value, options), c.expected);
  EXPECT_EQ(ReferenceFormatFixed(c.value, options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatFixedTable,
                         testing::ValuesIn(kFixedCases), RowName<FixedCase>);

TEST(FormatFixed, UsesTheGivenSeparator) {
  EXPECT_EQ(FormatFixed(8.4, {.precision = 4, .digits = 1, .decimal = '.'}),
            "8.4");
  EXPECT_EQ(FormatFixed(12000, {.precision = 4, .digits = 1, .decimal = '.'}),
            "1.2E4");
  EXPECT_EQ(FormatFixed(8.4, {.precision = 4, .digits = 1}), "8.4");
}

struct NumberCase {
  std::string_view name;
  long double value;
  int precision;
  int digits;
  Separators separators;
  std::string_view expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

constexpr Separators kPolish{',', '\xA0'};
constexpr Separators kEnglish{'.', ','};

const NumberCase kNumberCases[] = {
    {"OneGroupPolish", 1234.5, 15, 2, kPolish, "1\xA0" "234,50"},
    {"OneGroupEnglish", 1234.5, 15, 2, kEnglish, "1,234.50"},
    {"NoGroup", 123.4, 15, 2, kPolish, "123,40"},
    {"CarryMakesAGroup", 999.999, 15, 2, kPolish, "1\xA0" "000,00"},
    {"TwoDigitsBeforeTheGroup", 12345.678, 15, 2, kPolish, "12\xA0" "345,68"},
    {"TwoFullGroups", 123456.5, 15, 0, kPolish, "123\xA0" "457"},
    {"CarryMakesTwoGroups", 999999.5, 15, 0, kPolish,
     "1\xA0" "000\xA0" "000"},
    {"ThreeGroups", 1234567.891, 15, 2, kEnglish, "1,234,567.89"},
    {"Negative", -1234.5, 15, 2, kPolish, "-1\xA0" "234,50"},
    {"NegativeRoundsToZero", -0.001, 15, 2, kPolish, "0,00"},
    {"HalfRoundsUp", 0.5, 15, 0, kPolish, "1"},
    {"Zero", 0, 15, 2, kPolish, "0,00"},
    // The exponent form is not grouped.
    {"ExponentFormNotGrouped", 1234567.0, 4, 1, kPolish, "1,235E6"},
    {"SeventeenIntegerDigits", 1e16L, 15, 2, kPolish, "1E16"},
    {"Infinity", kInf, 15, 2, kPolish, "INF"},
};

class FormatNumberTable : public testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumberTable, MatchesExpected) {
  const NumberCase& c = GetParam();
  const NumberOptions options{.precision = c.precision,
                              .digits = c.digits,
                              .separators = c.separators};
  EXPECT_EQ(FormatNumber(c.value, options), c.expected);
  EXPECT_EQ(ReferenceFormatNumber(c.value, options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatNumberTable,
                         testing::ValuesIn(kNumberCases), RowName<NumberCase>);

struct WriteFixedCase {
  std::string_view name;
  long double value;
  int width;
  int decimals;
  std::string_view expected;
};

void PrintTo(const WriteFixedCase& c, std::ostream* os) { *os << c.name; }

const WriteFixedCase kWriteFixedCases[] = {
    {"PositionField", 81.5, 12, 3, "      81.500"},
    {"LengthField", 150, 8, 1, "   150.0"},
    {"ReductionField", 0.998, 7, 3, "  0.998"},
    {"TwoDecimals", 6.99, 6, 2, "  6.99"},
    {"CarryIntoUnits", 6.99, 6, 1, "   7.0"},
    {"Zero", 0, 6, 2, "  0.00"},
    {"NoPoint", 360, 3, 0, "360"},
    {"DecimalZeroAdded", 8.1, 5, 2, " 8.10"},
    {"RoundsUp", 8.06, 4, 1, " 8.1"},
    // Too wide: written whole.
    {"WiderThanTheField", 12345.678, 3, 1, "12345.7"},
    {"WiderWithoutDecimals", 1234.5, 2, 0, "1235"},
    // Halves away from zero on the 18-digit string.
    {"HalfRoundsUp", 2.5, 1, 0, "3"},
    {"NegativeHalfRoundsAway", -2.5, 1, 0, "-3"},
    {"HalfBelowOne", 0.5, 0, 0, "1"},
    {"BinaryTie", 0.125, 0, 2, "0.13"},
    {"NegativeBinaryTie", -0.125, 0, 2, "-0.13"},
    {"FirstDigitFive", 0.05, 0, 1, "0.1"},
    {"FirstDigitFour", 0.04999, 0, 1, "0.0"},
    {"OnlyDigitBeyondTheLastDecimal", 0.00005, 0, 4, "0.0001"},  // E + d = 0
    {"CarryIntoTens", 9.9999, 0, 2, "10.00"},
    {"DoubleBelowTheTie", 8.35, 0, 1, "8.3"},
    {"LongDoubleAtTheTie", 8.35L, 0, 1, "8.4"},
    {"ExpansionRoundsOntoTheTie", 0.14999999999999999999L, 0, 1, "0.2"},
    {"ExpansionCarriesToOne", 0.9999999999999999999L, 5, 2, " 1.00"},
    // Every negative value keeps its sign, also when it rounds to zero;
    // negative zero is zero.
    {"NegativeRoundsToZero", -0.04, 5, 1, " -0.0"},
    {"TinyNegativeRoundsToZero", -1.5e-10, 0, 3, "-0.000"},
    {"NegativeZero", -0.0L, 4, 1, " 0.0"},
    {"Negative", -81.5, 8, 2, "  -81.50"},
    // No exponent form: every integer digit, zeros beyond the 18th.
    {"TwentyOneIntegerDigits", 1e20, 3, 1, "100000000000000000000.0"},
    // 1234567890123456775 is exact in long double; its 18-digit expansion
    // is a tie, which goes to the even digit 8.
    {"ExpansionTieGoesToEvenUp", 1234567890123456775.0L, 0, 0,
     "1234567890123456780"},
    {"ExpansionTieGoesToEvenDown", 1234567890123456785.0L, 0, 0,
     "1234567890123456780"},
    // 1 + 2^-18 = 1.000003814697265625 and 1 + 3 * 2^-18 =
    // 1.000011444091796875 are doubles whose 19th digit ends them: ties of
    // the expansion, going to the even 18th digit (2 stays, 7 becomes 8).
    {"ExpansionTieOfADoubleStaysEven", 1 + 0x1p-18, 0, 17,
     "1.00000381469726562"},
    {"ExpansionTieOfADoubleGoesUpToEven", 1 + 3 * 0x1p-18, 0, 17,
     "1.00001144409179688"},
    // 18 nines and a half: the expansion's tie goes to the even 10^18,
    // one more integer digit; a quarter stays below.
    {"ExpansionCarriesToTenToThe18", 999999999999999999.5L, 0, 1,
     "1000000000000000000.0"},
    {"EighteenNinesKept", 999999999999999999.25L, 0, 1,
     "999999999999999999.0"},
    {"Infinity", kInf, 5, 1, "  INF"},
    {"NegativeInfinity", -kInf, 0, 1, "-INF"},
    {"NotANumber", kNan, 4, 2, " NAN"},
};

class WriteFixedTable : public testing::TestWithParam<WriteFixedCase> {};

TEST_P(WriteFixedTable, MatchesExpected) {
  const WriteFixedCase& c = GetParam();
  EXPECT_EQ(WriteFixed(c.value, c.width, c.decimals), c.expected);
  EXPECT_EQ(ReferenceWriteFixed(c.value, c.width, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFixedTable,
                         testing::ValuesIn(kWriteFixedCases),
                         RowName<WriteFixedCase>);

TEST(WriteFixed, LargestMagnitudesAreWrittenInFull) {
  // DBL_MAX = 1.797693134862315708145e308: 18 digits ...570|81 -> ...571,
  // then 291 zeros up to the 309 integer digits.
  EXPECT_EQ(WriteFixed(DBL_MAX, 0, 0),
            "179769313486231571" + std::string(291, '0'));
  EXPECT_EQ(WriteFixed(-DBL_MAX, 0, 1),
            "-179769313486231571" + std::string(291, '0') + ".0");
  std::string widest = WriteFixed(LDBL_MAX, 0, 2);
  EXPECT_EQ(widest.size(), 4933u + 3u);
  EXPECT_EQ(widest.substr(0, 3), "118");
  EXPECT_EQ(WriteFixed(LDBL_TRUE_MIN, 0, 3), "0.000");
}

// Every value of the tables above, and its nearest neighbours as double and
// as long double, in every form with every precision and decimal count the
// program uses and more: the fast forms give the reference's bytes. The
// neighbours sit on the far side of each tie and boundary the rows mark.
TEST(NumberForms, TableValuesAndNeighboursMatchTheReference) {
  std::vector<long double> values;
  auto add_with_neighbours = [&](long double v) {
    values.push_back(v);
    if (!std::isfinite(v)) return;
    long double below = v, above = v;
    double below_double = static_cast<double>(v), above_double = below_double;
    for (int step = 0; step < 3; ++step) {
      below = std::nextafter(below, -kInf);
      above = std::nextafter(above, kInf);
      below_double = std::nextafter(below_double, -HUGE_VAL);
      above_double = std::nextafter(above_double, HUGE_VAL);
      values.insert(values.end(), {below, above, below_double, above_double});
    }
  };
  for (const auto& c : kGeneralCases) add_with_neighbours(c.value);
  for (const auto& c : kFixedCases) add_with_neighbours(c.value);
  for (const auto& c : kNumberCases) add_with_neighbours(c.value);
  for (const auto& c : kWriteFixedCases) add_with_neighbours(c.value);
  for (long double v : values) {
    for (long double x : {v, -v}) {
      SCOPED_TRACE(testing::Message() << std::hexfloat << x);
      for (int p = 0; p <= 19; ++p) {
        EXPECT_EQ(FormatGeneral(x, {.precision = p}),
                  ReferenceFormatGeneral(x, {.precision = p}));
        for (int d = -1; d <= 8; ++d) {
          const FixedOptions fixed{.precision = p, .digits = d, .decimal = ','};
          const NumberOptions number{
              .precision = p, .digits = d, .separators = kPolish};
          EXPECT_EQ(FormatFixed(x, fixed), ReferenceFormatFixed(x, fixed));
          EXPECT_EQ(FormatNumber(x, number), ReferenceFormatNumber(x, number));
        }
      }
      for (int d = -1; d <= 8; ++d) {
        EXPECT_EQ(WriteFixed(x, 8, d), ReferenceWriteFixed(x, 8, d));
      }
    }
  }
}

TEST(NumberForms, IgnoreTheProcessLocale) {
  // The window sets the user's locale; a decimal comma there must not leak
  // into the listings, nor a point into the screen forms.
  const char* polish[] = {"pl_PL.UTF-8", "pl_PL.utf8", "pl_PL"};
  bool set = false;
  for (const char* name : polish) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      set = true;
      break;
    }
  }
  if (!set) GTEST_SKIP() << "no Polish locale installed";
  EXPECT_EQ(WriteFixed(81.5, 8, 3), "  81.500");
  EXPECT_EQ(
      FormatFixed(1234.5, {.precision = 15, .digits = 2, .decimal = '#'}),
      "1234#50");
  EXPECT_EQ(FormatGeneral(1.5e-5, '#'), "1#5E-5");
  // The values the fast forms hand on to the digit-by-digit ones.
  EXPECT_EQ(WriteFixed(1e20, 0, 1), "100000000000000000000.0");
  EXPECT_EQ(FormatGeneral(1e-100L, '#'), "1E-100");
  std::setlocale(LC_ALL, "C");
}

// Options go by name and a decimal mark is a char: the calls that let a
// count stand for the mark, or two counts trade places, do not compile.
template <class Mark>
concept GeneralTakesAsMark = requires(Mark mark) { FormatGeneral(1.5, mark); };
static_assert(GeneralTakesAsMark<char>);
static_assert(!GeneralTakesAsMark<int>);  // FormatGeneral(1.5, 4)
static_assert(!GeneralTakesAsMark<long>);
static_assert(!GeneralTakesAsMark<bool>);
static_assert(!GeneralTakesAsMark<double>);

template <class Value>
concept FixedTakesBareCounts = requires(Value x) { FormatFixed(x, 1, 4); };
static_assert(!FixedTakesBareCounts<double>);  // FormatFixed(8.4, 1, 4)

template <class Value>
concept FixedTakesCountsByPosition =
    requires(Value x) { FormatFixed(x, {1, 4, ','}); };
static_assert(!FixedTakesCountsByPosition<double>);

template <class Value>
concept FixedTakesCountsByName = requires(Value x) {
  FormatFixed(x, {.precision = 4, .digits = 1, .decimal = ','});
};
static_assert(FixedTakesCountsByName<double>);

template <class Value>
concept GeneralTakesOptionsByPosition =
    requires(Value x) { FormatGeneral(x, {4, ','}); };
static_assert(!GeneralTakesOptionsByPosition<double>);

template <class Value>
concept NumberTakesCountsByPosition =
    requires(Value x) { FormatNumber(x, {15, 2, kPolish}); };
static_assert(!NumberTakesCountsByPosition<double>);

template <class Value>
concept NumberTakesSeparatorsBare =
    requires(Value x) { FormatNumber(x, 15, 2, kPolish); };
static_assert(!NumberTakesSeparatorsBare<double>);

struct WriteIntCase {
  std::string_view name;
  int64_t value;
  int width;
  std::string_view expected;
};

void PrintTo(const WriteIntCase& c, std::ostream* os) { *os << c.name; }

const WriteIntCase kWriteIntCases[] = {
    {"BlanksInFront", 7, 3, "  7"},
    {"Zero", 0, 3, "  0"},
    {"Negative", -7, 3, " -7"},
    {"WiderThanTheField", 12345, 3, "12345"},
    {"NegativeNoWidth", -12345, 0, "-12345"},
    {"FillsTheField", 999, 3, "999"},
    {"OneMoreDigit", 1000, 3, "1000"},
    {"Smallest", INT64_MIN, 1, "-9223372036854775808"},
    {"Largest", INT64_MAX, 21, "  9223372036854775807"},
};

class WriteIntTable : public testing::TestWithParam<WriteIntCase> {};

TEST_P(WriteIntTable, MatchesExpected) {
  const WriteIntCase& c = GetParam();
  EXPECT_EQ(WriteInt(c.value, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteIntTable,
                         testing::ValuesIn(kWriteIntCases),
                         RowName<WriteIntCase>);

struct RoundCase {
  std::string_view name;
  long double value;
  int64_t expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

const RoundCase kRoundCases[] = {
    {"HalfToZero", 0.5L, 0},
    {"OneAndAHalfToTwo", 1.5L, 2},
    {"TwoAndAHalfToTwo", 2.5L, 2},
    {"ThreeAndAHalfToFour", 3.5L, 4},
    {"NegativeHalfToZero", -0.5L, 0},
    {"NegativeOneAndAHalf", -1.5L, -2},
    {"NegativeTwoAndAHalf", -2.5L, -2},
    {"NegativeThreeAndAHalf", -3.5L, -4},
    {"JustBelowTheHalf", 0.49999999999999999995L, 0},
    {"JustAboveTheHalf", 0.50000000000000000005L, 1},
    {"TenTimesEightPointZeroSix", 80.6L, 81},
    {"NegativeZero", -0.0L, 0},
    {"Tiny", 1e-4000L, 0},
    {"NegativeTiny", -1e-4000L, 0},
    // A tie at the last fraction bit goes to the even neighbour.
    {"TieAtLastFractionBit", 0x1p62L + 0.5L, INT64_C(1) << 62},
    {"TieAtLastFractionBitUp", 0x1p62L + 1.5L, (INT64_C(1) << 62) + 2},
    {"Largest", 0x1p63L - 1, INT64_MAX},
    {"Smallest", -0x1p63L, INT64_MIN},
    {"TieBelowLargestStaysEven", 0x1p63L - 1.5L, INT64_MAX - 1},
    {"TieAboveSmallestGoesToIt", -0x1p63L + 0.5L, INT64_MIN},
};

class RoundHalfEvenTable : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTable, MatchesExpected) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(RoundHalfEven(c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundHalfEvenTable,
                         testing::ValuesIn(kRoundCases), RowName<RoundCase>);

TEST(RoundHalfEven, RefusesValuesOutsideInt64) {
  EXPECT_THROW(RoundHalfEven(0x1p63L), ArithmeticError);
  // 2^63 - 0.5 is a tie whose even neighbour is 2^63.
  EXPECT_THROW(RoundHalfEven(0x1p63L - 0.5L), ArithmeticError);
  EXPECT_THROW(RoundHalfEven(-0x1p63L - 1), ArithmeticError);
  EXPECT_THROW(RoundHalfEven(1e300L), ArithmeticError);
  EXPECT_THROW(RoundHalfEven(kInf), ArithmeticError);
  EXPECT_THROW(RoundHalfEven(kNan), ArithmeticError);
}

}  // namespace
}  // namespace tubalis
