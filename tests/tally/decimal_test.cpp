#include "tally/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tubalis {
namespace {

// One Parse input and the decimal mark it is read with; an empty value means Parse must return
// nothing.
struct ParseCase {
  const char* text;
  char mark;
  const char* value;  // ToString of the number, "" = no number
};

// Accepted: an optional sign, digits on either side of the mark (one side may be empty), and an
// exponent with e or E and an optional sign. Leading and trailing zeros drop out of ToString, and
// -0.000 prints as "0". Rejected: the other mark, a second mark, an exponent without digits or
// mantissa, a lone mark, empty text, two signs, blanks, inf, nan and hex.
constexpr ParseCase kParseCases[] = {
    {"8.7", '.', "8.7"},
    {"1.5E2", '.', "150"},
    {"1.5e-2", '.', "0.015"},
    {"+7", '.', "7"},
    {"-.5", '.', "-0.5"},
    {"5.", '.', "5"},
    {"0012.50", '.', "12.5"},
    {"12,5", ',', "12.5"},
    {"0", '.', "0"},
    {"-0.000", '.', "0"},
    {"12,5", '.', ""},  // the other mark
    {"12.5", ',', ""},
    {"1.2.3", '.', ""},
    {"1e", '.', ""},
    {"e5", '.', ""},
    {".", '.', ""},
    {"", '.', ""},
    {"+-5", '.', ""},
    {" 5", '.', ""},  // blanks are trimmed by the
                      // caller, not here
    {"inf", '.', ""},
    {"nan", '.', ""},
    {"0x1A", '.', ""},
    {"1 234", '.', ""},
};

TEST(Decimal, ParsesTheNumberForms) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    const auto value = Decimal::Parse(c.text, c.mark);
    if (c.value[0] == '\0') {
      EXPECT_FALSE(value.has_value());
    } else {
      // ASSERT rather than EXPECT, so the dereference below is never reached without a value.
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->ToString(), c.value);
    }
  }
}

struct ProductCase {
  const char* a;
  const char* b;
  const char* product;
};

// Products worked by hand: the conversions of the fixtures.
constexpr ProductCase kProductCases[] = {
    {"0.344", "25.4", "8.7376"},  // wall, in -> mm
    {"12.50", "0.3048", "3.81"},  // distance, ft -> m
    {"95.5", "0.3048", "29.1084"},
    {"25", "8.7376", "218.44"},  // per cent of a wall, before / 100
    {"0.145833333333333", "86400", "12599.9999999999712"},  // 3:30 of a day
    {"-2", "0.5", "-1"},
    {"0", "25.4", "0"},
};

// Each product is exact, e.g. 0.344 × 25.4 = 8.7376 with no binary rounding. 0.145833333333333 ×
// 86400 keeps all nineteen digits, 12599.9999999999712, which the rounding test below brings to
// 12600.
TEST(Decimal, MultipliesExactly) {
  for (const ProductCase& c : kProductCases) {
    SCOPED_TRACE(std::string(c.a) + " x " + c.b);
    EXPECT_EQ(Decimal::Constant(c.a).Times(Decimal::Constant(c.b)).ToString(),
              c.product);
  }
  // Scaled(n) moves the decimal point n places: 218.44 at -2 is 2.1844, the division by 100 of a
  // per-cent depth.
  EXPECT_EQ(Decimal::Constant("218.44").Scaled(-2).ToString(), "2.1844");
  EXPECT_EQ(Decimal::Constant("63").Scaled(-1).ToString(), "6.3");
}

// The nearest double of the exact value: what a literal of it gives.
TEST(Decimal, ConvertsToTheNearestDouble) {
  EXPECT_EQ(*Decimal::Constant("8.7376").ToDouble(), 8.7376);
  EXPECT_EQ(*Decimal::Constant("0.1").ToDouble(), 0.1);
  EXPECT_EQ(*Decimal::Constant("358.52737924475478951").ToDouble(),
            358.52737924475478951);
  EXPECT_EQ(*Decimal::Constant("1.7976931348623157e308").ToDouble(),
            1.7976931348623157e308);
  // A value past the largest double gives no value rather than infinity, even with an eleven-digit
  // exponent.
  EXPECT_FALSE(Decimal::Constant("1e400").ToDouble().has_value());
  EXPECT_FALSE(Decimal::Constant("1e99999999999").ToDouble().has_value());
  // Below the smallest subnormal the result is zero, and a negative input keeps its sign bit.
  EXPECT_EQ(*Decimal::Constant("1e-400").ToDouble(), 0.0);
  EXPECT_TRUE(std::signbit(*Decimal::Constant("-1e-400").ToDouble()));
  EXPECT_EQ(*Decimal::Constant("4.9e-324").ToDouble(), 4.9e-324);  // subnormal
}

// 2.5 goes to 3 and -2.5 to -3, away from zero; 2.4999 stays 2. 1e3 fits but 1e15 gives no value.
TEST(Decimal, RoundsToTheNearestWholeNumberHalfAwayFromZero) {
  EXPECT_EQ(*Decimal::Constant("12599.9999999999712").RoundToInteger(), 12600);
  EXPECT_EQ(*Decimal::Constant("2.5").RoundToInteger(), 3);
  EXPECT_EQ(*Decimal::Constant("-2.5").RoundToInteger(), -3);
  EXPECT_EQ(*Decimal::Constant("2.4999").RoundToInteger(), 2);
  EXPECT_EQ(*Decimal::Constant("0.004").RoundToInteger(), 0);
  EXPECT_EQ(*Decimal::Constant("1e3").RoundToInteger(), 1000);
  EXPECT_FALSE(Decimal::Constant("1e15").RoundToInteger().has_value());
}

// Compare returns a negative, zero or positive int by value: 1.50 equals 1.5 and 0 equals -0. -3
// is above -30, and 100.5 is above 100 though it has more digits.
TEST(Decimal, ComparesValues) {
  EXPECT_EQ(Decimal::Constant("1.50").Compare(Decimal::Constant("1.5")), 0);
  EXPECT_LT(Decimal::Constant("1.5").Compare(Decimal::Constant("1.51")), 0);
  EXPECT_GT(Decimal::Constant("2").Compare(Decimal::Constant("1.5")), 0);
  EXPECT_GT(Decimal::Constant("100.5").Compare(Decimal::Constant("100")), 0);
  EXPECT_LT(Decimal::Constant("-3").Compare(Decimal::Constant("0")), 0);
  EXPECT_GT(Decimal::Constant("-3").Compare(Decimal::Constant("-30")), 0);
  EXPECT_EQ(Decimal::Constant("0").Compare(Decimal::Constant("-0")), 0);
}

}  // namespace
}  // namespace tubalis
