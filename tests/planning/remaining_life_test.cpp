#include "planning/remaining_life.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/error.h"
#include "methods/methods.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

// A pipe of D 508 mm, t 8 mm, SMYS 360 MPa, SMTS 460 MPa and a defect 200 mm
// long, assessed by formulas of the three methods' shapes written out here,
// independent of the method layer.
constexpr double kD = 508;
constexpr double kT = 8;
constexpr double kSmys = 360;
constexpr double kSmts = 460;
constexpr double kL = 200;

// B31G for a long defect (A > 4): Ps = 0.72 * 2 (1.1 SMYS) t / D (1 - d/t).
double LongB31g(double d) {
  return 0.72 * 2 * 1.1 * kSmys * kT / kD * (1 - d / kT);
}

double ModifiedB31g(double d) {
  const double z = kL * kL / (kD * kT);
  const double m = std::sqrt(1 + 0.6275 * z - 0.003375 * z * z);
  const double x = d / kT;
  return 0.72 * 2 * (kSmys + 69) * kT / kD * (1 - 0.85 * x) /
         (1 - 0.85 * x / m);
}

double Dnv(double d) {
  const double q = std::sqrt(1 + 0.31 * std::pow(kL / std::sqrt(kD * kT), 2));
  const double x = d / kT;
  return 0.9 * 0.72 * 2 * kT * kSmts / (kD - kT) * (1 - x) / (1 - x / q);
}

double Untouchable(double) { return 1000; }

double Previous(double x) { return std::nextafter(x, 0.0); }

struct MethodCase {
  double (*ps)(double);
  double limit_mm;
};

struct LifeCase {
  const char* name;
  double depth_mm;
  double rate;
  double maop;
  std::vector<MethodCase> methods;
  std::optional<double> years;  // expected: exact 0, nullopt, or NAN to check
                                // only by the rule, or a closed-form value
  int governing;
  LifeEnd end;
};

// A method whose Ps must never be asked at or beyond its depth limit.
std::vector<LifeMethod> Methods(const LifeCase& c) {
  std::vector<LifeMethod> methods;
  for (const MethodCase& m : c.methods) {
    methods.push_back({[m](double depth) {
                         EXPECT_LT(depth, m.limit_mm) << "Ps asked beyond "
                                                         "the limit";
                         return m.ps(depth);
                       },
                       m.limit_mm});
  }
  return methods;
}

bool SomeMethodDone(const LifeCase& c, double years) {
  const double depth = c.depth_mm + c.rate * years;
  for (const MethodCase& m : c.methods) {
    if (depth >= m.limit_mm || m.ps(depth) <= c.maop) return true;
  }
  return false;
}

void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class RemainingLifeTest : public ::testing::TestWithParam<LifeCase> {};

TEST_P(RemainingLifeTest, EndsWhenTheFirstMethodReachesMaopOrItsLimit) {
  const LifeCase& c = GetParam();
  const std::vector<LifeMethod> methods = Methods(c);
  const RemainingLife life =
      ComputeRemainingLife(c.depth_mm, c.rate, c.maop, methods);
  ASSERT_TRUE(life.computed);
  EXPECT_EQ(life.governing, c.governing);
  EXPECT_EQ(life.end, c.end);
  if (!c.years) {
    EXPECT_EQ(life.years, std::nullopt);
    EXPECT_EQ(life.next_inspection_years, std::nullopt);
    return;
  }
  ASSERT_TRUE(life.years.has_value());
  const double y = *life.years;
  EXPECT_EQ(life.next_inspection_years, y / 2);
  if (*c.years == 0) {
    EXPECT_EQ(y, 0.0);
    return;
  }
  if (!std::isnan(*c.years)) {
    EXPECT_NEAR(y, *c.years, 1e-12 * *c.years);
  }

  // At Y the governing method is done: Ps at MAOP to 1e-9, or its depth at
  // the limit; just before Y no method is.
  const double depth = c.depth_mm + c.rate * y;
  const MethodCase& governing =
      c.methods[static_cast<std::size_t>(c.governing)];
  if (c.end == LifeEnd::kPressure) {
    EXPECT_NEAR(governing.ps(depth), c.maop, 1e-9 * c.maop);
    EXPECT_LE(governing.ps(depth), c.maop);
  } else {
    EXPECT_GE(depth, governing.limit_mm);
  }
  EXPECT_FALSE(SomeMethodDone(c, Previous(y)));
  EXPECT_FALSE(SomeMethodDone(c, y * (1 - 1e-9)));
}

const double kByRule = NAN;
// B31G long defect at MAOP 7: (1 - d/t) = 7 / C, C = 0.72 * 2 * 396 * 8 / 508.
const double kLongB31gDepthAtMaop =
    kT * (1 - 7 / (0.72 * 2 * 1.1 * kSmys * kT / kD));
const double kLongB31gYears = (kLongB31gDepthAtMaop - 1.0) / 0.4;

// clang-format off
const LifeCase kLifeCases[] = {
    {"LongB31gMatchesClosedForm", 1.0, 0.4, 7.0, {{LongB31g, 6.4}},
     kLongB31gYears, 0, LifeEnd::kPressure},
    {"ModifiedB31gCrossesMaop", 1.0, 0.4, 7.0, {{ModifiedB31g, 6.4}}, kByRule,
     0, LifeEnd::kPressure},
    // The long-defect B31G falls to 7 MPa at 1.76 mm, DNV at 3.3 mm and
    // Modified B31G at 3.7 mm.
    {"LowestOfThreeMethodsGoverns", 1.0, 0.4, 7.0,
     {{Dnv, 6.8}, {ModifiedB31g, 6.4}, {LongB31g, 6.4}}, kLongB31gYears, 2,
     LifeEnd::kPressure},
    {"LowestOfTwoMethodsGoverns", 1.0, 0.4, 7.0,
     {{ModifiedB31g, 6.4}, {Dnv, 6.8}}, kByRule, 1, LifeEnd::kPressure},
    {"DepthLimitWithPsStillHigh", 2.0, 0.4, 7.0, {{Untouchable, 6.4}},
     (6.4 - 2.0) / 0.4, 0, LifeEnd::kDepthLimit},
    {"OneMethodsLimitBeforeAnothersPressure", 1.0, 0.4, 7.0,
     {{LongB31g, 6.4}, {Untouchable, 1.5}}, 1.25, 1, LifeEnd::kDepthLimit},
    {"VeryLongLife", 1.0, 1e-6, 7.0, {{ModifiedB31g, 6.4}}, kByRule, 0,
     LifeEnd::kPressure},
    {"LifeOfAFractionOfASecond", kLongB31gDepthAtMaop - 1e-9, 0.4, 7.0,
     {{LongB31g, 6.4}}, kByRule, 0, LifeEnd::kPressure},
    {"AlreadyBelowMaop", 3.0, 0.4, 7.0, {{LongB31g, 6.4}}, 0.0, 0,
     LifeEnd::kPressure},
    {"AtMaopExactly", 3.0, 0.4, 7.0,
     {{[](double d) { return 10 - d; }, 6.4}}, 0.0, 0, LifeEnd::kPressure},
    {"AtTheDepthLimit", 6.4, 0.4, 7.0, {{Untouchable, 6.4}}, 0.0, 0,
     LifeEnd::kDepthLimit},
    {"BeyondEveryLimit", 7.0, 0.4, 7.0,
     {{LongB31g, 6.4}, {ModifiedB31g, 6.4}, {Dnv, 6.8}}, 0.0, 0,
     LifeEnd::kDepthLimit},
    {"ZeroRateIsUnlimited", 1.0, 0.0, 7.0, {{LongB31g, 6.4}, {Dnv, 6.8}},
     std::nullopt, -1, LifeEnd::kNone},
    {"ZeroRateAlreadyBelowMaop", 3.0, 0.0, 7.0, {{LongB31g, 6.4}}, 0.0, 0,
     LifeEnd::kPressure},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, RemainingLifeTest,
                         ::testing::ValuesIn(kLifeCases),
                         RowName<LifeCase>);

TEST(ComputeRemainingLife, WithoutMethodsIsNotComputed) {
  const RemainingLife life = ComputeRemainingLife(1.0, 0.4, 7.0, {});
  EXPECT_FALSE(life.computed);
  EXPECT_EQ(life.years, std::nullopt);
  EXPECT_EQ(life.governing, -1);
}

TEST(ComputeRemainingLife, RefusesWhatItCannotGrow) {
  const std::vector<LifeMethod> methods = {{LongB31g, 6.4}};
  for (double rate :
       {-0.1, -1e-300, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(rate);
    EXPECT_THROW(ComputeRemainingLife(1.0, rate, 7.0, methods), InputError);
  }
  EXPECT_THROW(ComputeRemainingLife(-1.0, 0.4, 7.0, methods), InputError);
  EXPECT_THROW(ComputeRemainingLife(1.0, 0.4, 0.0, methods), InputError);
  const std::vector<LifeMethod> broken = {
      {[](double) { return std::nan(""); }, 6.4}};
  EXPECT_THROW(ComputeRemainingLife(1.0, 0.4, 7.0, broken), ArithmeticError);
  // 5.4 mm at 1e-310 mm/year is more years than a double holds.
  EXPECT_THROW(ComputeRemainingLife(1.0, 1e-310, 0.1, methods),
               ArithmeticError);
}

struct RateCase {
  const char* text;
  std::optional<double> rate;  // nullopt: refused
};

TEST(ParseGrowthRate, TakesNonNegativeDecimalNumbers) {
  const RateCase cases[] = {
      {"0.4", 0.4},
      {"0", 0.0},
      {"1", 1.0},
      {"2e-1", 0.2},
      {".5", 0.5},
      {"-0.1", std::nullopt},
      {"abc", std::nullopt},
      {"0.4x", std::nullopt},
      {"", std::nullopt},
      {" 0.4", std::nullopt},
      {"0,4", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.rate) {
      EXPECT_EQ(ParseGrowthRate(c.text), *c.rate);
    } else {
      EXPECT_THROW(ParseGrowthRate(c.text), InputError);
    }
  }
  try {
    ParseGrowthRate("-0.1");
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "Tempo wzrostu głębokości -0.1 mm/rok jest ujemne.");
  }
}

// A hint only spares values of Ps: over many random defects assessed by the
// method layer's own formulas, at random rates and MAOPs, the life with the
// crossing depth hinted (the method's allowable depth, the closed form's
// answer, or a poor guess) is the life found without a hint, bit for bit.
TEST(ComputeRemainingLife, HintedCrossingGivesTheSameYears) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int searched = 0;
  for (int n = 0; n < 3000; ++n) {
    MethodInput input;
    input.diameter = 100 + 1100 * unit(rng);
    input.wall = 4 + 20 * unit(rng);
    input.depth = input.wall * 0.8 * unit(rng);
    // Some very short defects, whose Ps hardly changes with depth.
    input.length = n % 10 == 0 ? 1e-3 * unit(rng) : 2000 * unit(rng) * unit(rng);
    input.smys = 245 + 500 * unit(rng);
    input.smts = input.smys * (1.05 + 0.3 * unit(rng));
    const double rate = n % 7 == 0 ? 1e-6 : 2 * unit(rng);
    // MAOP from just above the defect's Ps to the intact pipe's, and a few
    // with the intact pipe's Ps itself.
    const double today = *SafePressureAt(Method::kDnvRpF101, input);
    MethodInput intact = input;
    intact.depth = 0;
    const double top = *SafePressureAt(Method::kB31g, intact);
    input.maop = n % 50 == 0 ? top : today + (top - today) * unit(rng);
    for (const Method method : kMethods) {
      const MethodResult result = AssessByMethod(method, input);
      if (!result.applicable) continue;
      const auto ps = [&](double depth) {
        MethodInput grown = input;
        grown.depth = depth;
        return *SafePressureAt(method, grown);
      };
      const double limit = DepthLimitRatio(method) * input.wall;
      const std::vector<LifeMethod> plain = {{ps, limit}};
      const RemainingLife expected =
          ComputeRemainingLife(input.depth, rate, input.maop, plain);
      if (expected.years && *expected.years > 0) ++searched;
      const double exact = *result.allowable_depth;
      for (const double hint : {exact, exact * (1 + 1e-9), exact * 0.7,
                                exact * 1.3, limit, 2 * limit, 0.0}) {
        SCOPED_TRACE(::testing::Message()
                     << "defect " << n << " method " << MethodKey(method)
                     << " hint " << hint);
        const std::vector<LifeMethod> hinted = {{ps, limit, hint}};
        const RemainingLife life =
            ComputeRemainingLife(input.depth, rate, input.maop, hinted);
        ASSERT_EQ(life.years, expected.years);
        ASSERT_EQ(life.end, expected.end);
        ASSERT_EQ(life.governing, expected.governing);
      }
    }
  }
  // The cases must really exercise the search.
  EXPECT_GT(searched, 2000);
}

}  // namespace
}  // namespace tubalis
