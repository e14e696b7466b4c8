#include "common/number_forms.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/error.h"

namespace tubalis {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();

struct GeneralCase {
  long double value;
  char decimal;
  std::string_view expected;
};

// Each row is worked from the 18-digit expansion of the value (double
// literals are the double nearest the written decimal).
const GeneralCase kGeneralCases[] = {
    {0.0L, ',', "0"},
    {-0.0L, ',', "0"},  // no sign on zero
    {3.14, ',', "3,14"},
    {3.14, '.', "3.14"},
    {-3.14, ',', "-3,14"},
    {360, ',', "360"},
    {1200, ',', "1200"},
    {0.05, ',', "0,05"},
    {8.4, ',', "8,4"},  // 8.40000000000000036 -> 15 digits
    {0.1, ',', "0,1"},
    // E = 15 is still plain, E = 16 switches to the exponent form.
    {999999999999999.0L, ',', "999999999999999"},
    {123456789012345.0L, ',', "123456789012345"},
    {1e15L, ',', "1E15"},
    {1.5e15L, ',', "1,5E15"},
    {-1e15L, ',', "-1E15"},
    {1234567890123456.0L, ',', "1,23456789012346E15"},
    // Rounding to 15 digits carries into a sixteenth integer digit.
    {999999999999999.5L, ',', "1E15"},
    {999999999999999.4L, ',', "999999999999999"},
    {9999999999999999.0L, ',', "1E16"},
    // E = -3 is still plain, E = -4 switches to the exponent form.
    {0.0001, ',', "0,0001"},
    {0.000123, ',', "0,000123"},
    {0.00099999, ',', "0,00099999"},
    {0.00001, ',', "1E-5"},
    {0.000015, ',', "1,5E-5"},
    {0.000015, '.', "1.5E-5"},
    {-0.0000123, ',', "-1,23E-5"},
    // 16 nines round up into E = -3 and stay plain; 15 nines are kept.
    {0.00009999999999999999L, ',', "0,0001"},
    {0.0000999999999999999L, ',', "9,99999999999999E-5"},
    // Round-up into a new digit: 0.99999999999999999 (17 nines) keeps 17
    // nines in its 18 digits, the cut to 15 carries to 1.
    {0.99999999999999999L, ',', "1"},
    {0.999999999999999L, ',', "0,999999999999999"},
    {9.96, ',', "9,96"},
    // 18 digits of the double 0.3: 0.299999999999999989 -> 15 digits 0.3.
    {0.3, ',', "0,3"},
    // 15 significant digits, the 16th (5) rounds up.
    {1.234567890123455L, ',', "1,23456789012346"},
    {1e100L, ',', "1E100"},
    {1e-100L, ',', "1E-100"},
    {DBL_MAX, ',', "1,79769313486232E308"},
    {-DBL_MIN, ',', "-2,2250738585072E-308"},
    {kInf, ',', "INF"},
    {-kInf, ',', "-INF"},
    {kNan, ',', "NAN"},
};

TEST(FormatGeneral, MatchesTable) {
  for (const GeneralCase& c : kGeneralCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatGeneral(c.value, c.decimal), c.expected);
  }
}

TEST(FormatGeneral, PrecisionOverloadRoundsToThatManyDigits) {
  EXPECT_EQ(FormatGeneral(12345, 4, ','), "1,235E4");  // 5 rounds up
  EXPECT_EQ(FormatGeneral(9999.6L, 4, ','), "1E4");
  EXPECT_EQ(FormatGeneral(1234, 4, ','), "1234");
  EXPECT_EQ(FormatGeneral(0.99999999999999999L, 18, ','),
            "0,99999999999999999");
}

struct FixedCase {
  long double value;
  int precision;
  int digits;
  std::string_view expected;
};

const FixedCase kFixedCases[] = {
    {8.4, 4, 1, "8,4"},
    {10, 4, 1, "10,0"},
    {12.3, 4, 0, "12"},
    {0, 4, 1, "0,0"},
    {0, 4, 0, "0"},
    {-0.0L, 4, 1, "0,0"},
    // Carry into a new integer digit.
    {9.96, 4, 1, "10,0"},
    {6.99, 4, 1, "7,0"},
    {999.96, 4, 1, "1000,0"},
    // Four integer digits with p = 4: whole number, decimal 0.
    {1234.5, 4, 1, "1235,0"},
    {1234.4, 4, 1, "1234,0"},
    // More integer digits than p: exponent form with p digits.
    {12000, 4, 1, "1,2E4"},
    {10000, 4, 1, "1E4"},
    {12345, 4, 1, "1,235E4"},
    // The carry of 9999.6 to 10000 leaves four digits too few.
    {9999.6L, 4, 1, "1E4"},
    {0.998, 5, 3, "0,998"},
    // E + d <= 0: the first digit alone decides.
    {0.04, 4, 1, "0,0"},
    {0.05, 4, 1, "0,1"},     // 0.0500000000000000003 -> 5 rounds up
    {0.004, 4, 1, "0,0"},    // E + d = -1
    {0.0096, 4, 2, "0,01"},  // E + d = 0, digit 9
    {0.000015, 4, 1, "0,0"},
    // Negative values; those that round to zero lose the sign.
    {-8.4, 4, 1, "-8,4"},
    {-0.04, 4, 1, "0,0"},
    {-0.05, 4, 1, "-0,1"},
    {-0.0004, 5, 3, "0,000"},
    {-12000, 4, 1, "-1,2E4"},
    // Exact binary tie: half-up on the digit string.
    {0.125, 4, 2, "0,13"},
    {2.5, 4, 0, "3"},
    {-2.5, 4, 0, "-3"},
    // Double rounding: 18 digits first. The double 8.35 is
    // 8.34999999999999964..., the long double 8.35 expands to 8.35000...
    {8.35, 4, 1, "8,3"},
    {8.35L, 4, 1, "8,4"},
    // 0.14999999999999999999L lies within 2^-67 of the literal, so its 18
    // digits are 0.150000000000000000 and one decimal gives 0,2; the double
    // 0.15 expands to 0.149999999999999994.
    {0.14999999999999999999L, 4, 1, "0,2"},
    {0.15, 4, 1, "0,1"},
    {0.9999999999999999999L, 4, 1, "1,0"},
    // Precision held to 2..18.
    {3.14159, 1, 3, "3,100"},
    {3.14159, 30, 3, "3,142"},
    // 0.1 expands to 0.100000000000000005551 -> 18 digits ...0000006.
    {0.1, 18, 20, "0,10000000000000000600"},
    {0.1, 15, 20, "0,10000000000000000000"},
    {1.5, 4, 6, "1,500000"},
    {-1.5, 4, -1, "-2"},  // negative decimals count as none
    {kInf, 4, 1, "INF"},
    {-kInf, 4, 1, "-INF"},
    {kNan, 4, 1, "NAN"},
};

TEST(FormatFixed, MatchesTable) {
  for (const FixedCase& c : kFixedCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.digits, ','), c.expected);
  }
}

TEST(FormatFixed, UsesTheGivenSeparator) {
  EXPECT_EQ(FormatFixed(8.4, 4, 1, '.'), "8.4");
  EXPECT_EQ(FormatFixed(12000, 4, 1, '.'), "1.2E4");
  EXPECT_EQ(FormatFixed(8.4, 4, 1), "8.4");
}

struct NumberCase {
  long double value;
  int precision;
  int digits;
  Separators separators;
  std::string_view expected;
};

constexpr Separators kPolish{',', '\xA0'};
constexpr Separators kEnglish{'.', ','};

const NumberCase kNumberCases[] = {
    {1234.5, 15, 2, kPolish, "1\xA0" "234,50"},
    {1234.5, 15, 2, kEnglish, "1,234.50"},
    {123.4, 15, 2, kPolish, "123,40"},
    {999.999, 15, 2, kPolish, "1\xA0" "000,00"},  // carry makes a group
    {12345.678, 15, 2, kPolish, "12\xA0" "345,68"},
    {123456.5, 15, 0, kPolish, "123\xA0" "457"},
    {999999.5, 15, 0, kPolish, "1\xA0" "000\xA0" "000"},
    {1234567.891, 15, 2, kEnglish, "1,234,567.89"},
    {-1234.5, 15, 2, kPolish, "-1\xA0" "234,50"},
    {-0.001, 15, 2, kPolish, "0,00"},
    {0.5, 15, 0, kPolish, "1"},
    {0, 15, 2, kPolish, "0,00"},
    // The exponent form is not grouped.
    {1234567.0, 4, 1, kPolish, "1,235E6"},
    {1e16L, 15, 2, kPolish, "1E16"},
    {kInf, 15, 2, kPolish, "INF"},
};

TEST(FormatNumber, MatchesTable) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatNumber(c.value, c.precision, c.digits, c.separators),
              c.expected);
  }
}

struct WriteFixedCase {
  long double value;
  int width;
  int decimals;
  std::string_view expected;
};

const WriteFixedCase kWriteFixedCases[] = {
    {81.5, 12, 3, "      81.500"},
    {150, 8, 1, "   150.0"},
    {0.998, 7, 3, "  0.998"},
    {6.99, 6, 2, "  6.99"},
    {6.99, 6, 1, "   7.0"},
    {0, 6, 2, "  0.00"},
    {360, 3, 0, "360"},
    {8.1, 5, 2, " 8.10"},
    {8.06, 4, 1, " 8.1"},
    // Too wide: written whole.
    {12345.678, 3, 1, "12345.7"},
    {1234.5, 2, 0, "1235"},
    // Halves away from zero on the 18-digit string.
    {2.5, 1, 0, "3"},
    {-2.5, 1, 0, "-3"},
    {0.5, 0, 0, "1"},
    {0.125, 0, 2, "0.13"},
    {-0.125, 0, 2, "-0.13"},
    {0.05, 0, 1, "0.1"},
    {0.04999, 0, 1, "0.0"},
    {0.00005, 0, 4, "0.0001"},  // E + d = 0, first digit 5
    {9.9999, 0, 2, "10.00"},
    {8.35, 0, 1, "8.3"},
    {8.35L, 0, 1, "8.4"},
    {0.14999999999999999999L, 0, 1, "0.2"},
    {0.9999999999999999999L, 5, 2, " 1.00"},
    // Every negative value keeps its sign, also when it rounds to zero;
    // negative zero is zero.
    {-0.04, 5, 1, " -0.0"},
    {-1.5e-10, 0, 3, "-0.000"},
    {-0.0L, 4, 1, " 0.0"},
    {-81.5, 8, 2, "  -81.50"},
    // No exponent form: every integer digit, zeros beyond the 18th.
    {1e20, 3, 1, "100000000000000000000.0"},
    // 1234567890123456775 is exact in long double; its 18-digit expansion
    // is a tie, which goes to the even digit 8.
    {1234567890123456775.0L, 0, 0, "1234567890123456780"},
    {1234567890123456785.0L, 0, 0, "1234567890123456780"},
    {kInf, 5, 1, "  INF"},
    {-kInf, 0, 1, "-INF"},
    {kNan, 4, 2, " NAN"},
};

TEST(WriteFixed, MatchesTable) {
  for (const WriteFixedCase& c : kWriteFixedCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(WriteFixed(c.value, c.width, c.decimals), c.expected);
  }
}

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
  EXPECT_EQ(FormatFixed(1234.5, 15, 2, '#'), "1234#50");
  EXPECT_EQ(FormatGeneral(1.5e-5, '#'), "1#5E-5");
  std::setlocale(LC_ALL, "C");
}

struct WriteIntCase {
  int64_t value;
  int width;
  std::string_view expected;
};

const WriteIntCase kWriteIntCases[] = {
    {7, 3, "  7"},
    {0, 3, "  0"},
    {-7, 3, " -7"},
    {12345, 3, "12345"},
    {-12345, 0, "-12345"},
    {999, 3, "999"},
    {1000, 3, "1000"},
    {INT64_MIN, 1, "-9223372036854775808"},
    {INT64_MAX, 21, "  9223372036854775807"},
};

TEST(WriteInt, MatchesTable) {
  for (const WriteIntCase& c : kWriteIntCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(WriteInt(c.value, c.width), c.expected);
  }
}

struct RoundCase {
  long double value;
  int64_t expected;
};

const RoundCase kRoundCases[] = {
    {0.5L, 0},
    {1.5L, 2},
    {2.5L, 2},
    {3.5L, 4},
    {-0.5L, 0},
    {-1.5L, -2},
    {-2.5L, -2},
    {-3.5L, -4},
    {0.49999999999999999995L, 0},  // just below the half
    {0.50000000000000000005L, 1},  // just above the half
    {80.6L, 81},                   // 10 × 8.06
    {-0.0L, 0},
    {1e-4000L, 0},
    {-1e-4000L, 0},
    {0x1p62L + 0.5L, INT64_C(1) << 62},  // tie at the last fraction bit: even
    {0x1p62L + 1.5L, (INT64_C(1) << 62) + 2},
    {0x1p63L - 1, INT64_MAX},
    {-0x1p63L, INT64_MIN},
};

TEST(RoundHalfEven, MatchesTable) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(RoundHalfEven(c.value), c.expected);
  }
}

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
