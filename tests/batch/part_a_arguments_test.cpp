// The batch command's options of DNV-RP-F101 Part A.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/arguments.h"

namespace tubalis {
namespace {

// Builds an argv whose first entry is a program path, then each argument's c_str(). The pointers
// stay valid because `args` outlives the call to ParseBatchArguments.
ParsedArguments Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/usr/bin/tubalis-batch"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseBatchArguments(static_cast<int>(argv.size()), argv.data());
}

// With only a file name, the Part A settings take their defaults: high safety class, relative
// sizing, alpha_u 0.96, no temperature and an incidental ratio of 1.10.
TEST(PartAArguments, DefaultsAndTypedValues) {
  ParsedArguments parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.options);
  const PartASettings& d = parsed.options->part_a;
  EXPECT_EQ(d.safety_class, SafetyClass::kHigh);
  EXPECT_EQ(d.sizing, DepthSizing::kRelative);
  EXPECT_EQ(d.alpha_u, 0.96);
  // temperature_c is empty rather than zero when --temperature is not given.
  EXPECT_FALSE(d.temperature_c);
  EXPECT_EQ(d.incidental_ratio, 1.10);

  // "--temperature=-10" uses the = form, so the leading minus belongs to the value. "1,2" shows
  // that a decimal comma is read as 1.2.
  parsed = Parse({"--safety-class", "medium", "--sizing", "absolute",
                  "--alpha-u", "1", "--temperature=-10",
                  "--incidental-ratio", "1,2", "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  const PartASettings& a = parsed.options->part_a;
  EXPECT_EQ(a.safety_class, SafetyClass::kMedium);
  EXPECT_EQ(a.sizing, DepthSizing::kAbsolute);
  // "1" for --alpha-u is taken as 1.0, the same value as "1.00" below.
  EXPECT_EQ(a.alpha_u, 1.0);
  EXPECT_EQ(a.temperature_c, -10.0);
  EXPECT_EQ(a.incidental_ratio, 1.2);

  // The ends of the ranges are taken.
  parsed = Parse({"--safety-class=very_high", "--alpha-u", "1.00",
                  "--temperature", "200", "--incidental-ratio", "1", "a.txt"});
  // This run checks the inclusive upper ends: very_high, alpha_u "1.00", 200 °C and an incidental
  // ratio of exactly 1.
  ASSERT_TRUE(parsed.options) << parsed.err;
  EXPECT_EQ(parsed.options->part_a.safety_class, SafetyClass::kVeryHigh);
  EXPECT_EQ(parsed.options->part_a.temperature_c, 200.0);
  // The lower end of the temperature range, -50, is accepted. The rows below refuse -51.
  parsed = Parse({"--temperature=-50", "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  EXPECT_EQ(parsed.options->part_a.temperature_c, -50.0);
}

// Each bad value leaves no options, sets status 2 and gives one exact error line naming the
// option, the value as typed and the allowed values.
TEST(PartAArguments, BadValuesEndTheCommandWithStatusTwo) {
  struct Row {
    std::vector<std::string> args;
    const char* err;
  };
  // Names and values are case-sensitive, so "High" is refused. alpha_u takes only 0.96 or 1.00.
  // The temperature must be a number from -50 to 200, so 200.5, -51 and text are all refused.
  const Row rows[] = {
      {{"--safety-class", "High", "a.txt"},
       "tubalis-batch: niepoprawna wartość --safety-class: 'High' "
       "(dozwolone: low, medium, high, very_high)\n"},
      {{"--sizing", "ut", "a.txt"},
       "tubalis-batch: niepoprawna wartość --sizing: 'ut' (dozwolone: "
       "relative, absolute)\n"},
      {{"--alpha-u", "0.98", "a.txt"},
       "tubalis-batch: niepoprawna wartość --alpha-u: '0.98' (dozwolone: "
       "0.96, 1.00)\n"},
      {{"--temperature", "200.5", "a.txt"},
       "tubalis-batch: niepoprawna wartość --temperature: '200.5' (stopnie "
       "Celsjusza od -50 do 200)\n"},
      {{"--temperature=-51", "a.txt"},
       "tubalis-batch: niepoprawna wartość --temperature: '-51' (stopnie "
       "Celsjusza od -50 do 200)\n"},
      {{"--temperature", "ciepło", "a.txt"},
       "tubalis-batch: niepoprawna wartość --temperature: 'ciepło' (stopnie "
       "Celsjusza od -50 do 200)\n"},
      {{"--incidental-ratio", "0.99", "a.txt"},
       "tubalis-batch: niepoprawna wartość --incidental-ratio: '0.99' "
       "(liczba nie mniejsza niż 1)\n"},
  };
  for (const Row& row : rows) {
    // The first two arguments name the failing row, since each row puts its option first.
    SCOPED_TRACE(row.args.front() + " " + row.args[1]);
    const ParsedArguments parsed = Parse(row.args);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exit_status, 2);
    EXPECT_EQ(parsed.err, row.err);
  }
}

}  // namespace
}  // namespace tubalis
