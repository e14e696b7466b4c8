// The batch command's options of the sizing tolerance, the target
// probability of exceedance, the rates' spread and the plan's order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/arguments.h"
#include "row_name.h"

namespace tubalis {
namespace {

// Same argv builder as for the Part A options. `args` keeps the c_str() pointers alive for the
// call.
ParsedArguments Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/usr/bin/tubalis-batch"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseBatchArguments(static_cast<int>(argv.size()), argv.data());
}

// By default neither tolerance is set, certainty is 80, the target probability of exceedance is
// 1e-3, growth_sd is absent and the plan is ordered by life.
TEST(ToleranceArguments, DefaultsAndTypedValues) {
  ParsedArguments parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.options);
  const ToleranceSettings& d = parsed.options->tolerance;
  EXPECT_FALSE(d.percent);
  EXPECT_FALSE(d.mm);
  EXPECT_EQ(d.certainty, 80.0);
  EXPECT_EQ(d.target_poe, 1e-3);
  EXPECT_FALSE(d.growth_sd);
  EXPECT_EQ(parsed.options->plan_order, PlanOrder::kLife);

  // "12,5" is read with its decimal comma as 12.5. "1E-4" shows that an upper-case exponent is
  // taken. The = form works for --certainty as well.
  parsed = Parse({"--tolerance", "12,5", "--certainty=90", "--target-poe",
                  "1E-4", "--growth-sd", "0.05", "--plan-order", "poe",
                  "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  const ToleranceSettings& t = parsed.options->tolerance;
  EXPECT_EQ(t.percent, 12.5);
  EXPECT_EQ(t.certainty, 90.0);
  EXPECT_EQ(t.target_poe, 1e-4);
  EXPECT_EQ(t.growth_sd, 0.05);
  EXPECT_EQ(parsed.options->plan_order, PlanOrder::kPoe);

  // --tolerance-mm alone fills only mm and leaves percent empty. Giving both options is refused
  // below.
  parsed = Parse({"--tolerance-mm", "0,8", "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  EXPECT_EQ(parsed.options->tolerance.mm, 0.8);
  EXPECT_FALSE(parsed.options->tolerance.percent);
}

// ParseProbability accepts a point or a comma, an exponent in either case and a leading dot. It
// refuses empty text, inf, nan, negatives, a leading space, trailing characters and a second
// comma.
TEST(ToleranceArguments, TheTargetTakesEveryUsualForm) {
  for (const char* text : {"0.001", "0,001", "1e-3", "1E-3", ".001"}) {
    EXPECT_EQ(ParseProbability(text), 0.001) << text;
  }
  for (const char* text : {"", "abc", "inf", "nan", "-1e-3", " 1e-3", "1e-3x",
                           "1,0,0"}) {
    EXPECT_FALSE(ParseProbability(text)) << text;
  }
}

// One refused command line. `name` becomes the test's name through RowName, and `err` is the exact
// single line expected.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  const char* err;
};

class ToleranceArgumentsRefused : public testing::TestWithParam<Refused> {};

// Every refused row ends with no options, status 2 and exactly the row's message.
TEST_P(ToleranceArgumentsRefused, EndWithStatus2AndOneLine) {
  const ParsedArguments parsed = Parse(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.exit_status, 2);
  EXPECT_EQ(parsed.err, GetParam().err);
}

// The ranges: --tolerance from 0 up to but not including 100, --tolerance-mm and --growth-sd not
// below 0, and --certainty and --target-poe strictly inside their bounds. Giving both tolerances
// is refused, and --plan-order takes only life or poe.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToleranceArgumentsRefused,
    testing::Values(
        Refused{"NegativeTolerance",
                {"--tolerance", "-5", "a.txt"},
                "tubalis-batch: niepoprawna wartość --tolerance: '-5' (procent "
                "grubości ścianki od 0 do mniej niż 100)\n"},
        Refused{"WholeWall",
                {"--tolerance", "100", "a.txt"},
                "tubalis-batch: niepoprawna wartość --tolerance: '100' "
                "(procent grubości ścianki od 0 do mniej niż 100)\n"},
        Refused{"BothTolerances",
                {"--tolerance", "10", "--tolerance-mm", "1", "a.txt"},
                "tubalis-batch: podaj --tolerance albo --tolerance-mm, nie "
                "obie\n"},
        Refused{"NegativeMillimetres",
                {"--tolerance-mm", "-1", "a.txt"},
                "tubalis-batch: niepoprawna wartość --tolerance-mm: '-1' "
                "(liczba mm nie mniejsza niż 0)\n"},
        Refused{"CertaintyZero",
                {"--certainty", "0", "a.txt"},
                "tubalis-batch: niepoprawna wartość --certainty: '0' (procent "
                "większy niż 0 i mniejszy niż 100)\n"},
        Refused{"CertaintyHundred",
                {"--certainty", "100", "a.txt"},
                "tubalis-batch: niepoprawna wartość --certainty: '100' "
                "(procent większy niż 0 i mniejszy niż 100)\n"},
        Refused{"TargetZero",
                {"--target-poe", "0", "a.txt"},
                "tubalis-batch: niepoprawna wartość --target-poe: '0' "
                "(prawdopodobieństwo większe niż 0 i mniejsze niż 1)\n"},
        Refused{"TargetOne",
                {"--target-poe", "1", "a.txt"},
                "tubalis-batch: niepoprawna wartość --target-poe: '1' "
                "(prawdopodobieństwo większe niż 0 i mniejsze niż 1)\n"},
        Refused{"NegativeRateSpread",
                {"--growth-sd", "-0.1", "a.txt"},
                "tubalis-batch: niepoprawna wartość --growth-sd: '-0.1' "
                "(liczba mm/rok nie mniejsza niż 0)\n"},
        Refused{"UnknownOrder",
                {"--plan-order", "erf", "a.txt"},
                "tubalis-batch: niepoprawna wartość --plan-order: 'erf' "
                "(dozwolone: life, poe)\n"}),
    test_support::RowName<Refused>);

}  // namespace
}  // namespace tubalis
