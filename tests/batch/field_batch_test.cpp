// The batch command with the crew's measurements: its options, a seeded
// field file drawn from a tally's depths with a known bias and spread (with
// the rows a crew gets wrong), and a field file that cannot be read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/arguments.h"
#include "row_name.h"
#include "run_files.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// Puts a fixed program path in front as argv[0], as a shell would, so the parser sees only the
// given words as options and files. The pointers come from args, so args must outlive the call.
ParsedArguments Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/usr/bin/tubalis-batch"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseBatchArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(FieldArguments, DefaultsAndTypedValues) {
  ParsedArguments parsed = Parse({"a.csv"});
  ASSERT_TRUE(parsed.options);
  EXPECT_FALSE(parsed.options->field);
  EXPECT_EQ(parsed.options->field_tolerance_mm, 0.5);
  // With no options at all, --field is unset, the field tolerance is 0.5 mm and the verification
  // confidence is 95 percent.
  EXPECT_EQ(parsed.options->verification_confidence, 95.0);

  // The tolerance is written with a decimal comma and still reads as 0.3, and the confidence uses
  // the joined "--option=value" form; both forms have to be accepted.
  parsed = Parse({"--field", "pomiary.xlsx", "--field-tolerance-mm", "0,3",
                  "--verification-confidence=90", "a.csv"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  EXPECT_EQ(parsed.options->field, "pomiary.xlsx");
  EXPECT_EQ(parsed.options->field_tolerance_mm, 0.3);
  EXPECT_EQ(parsed.options->verification_confidence, 90.0);
}

// One refused command line: a row name for the test listing, the words after the program name, and
// the exact stderr text expected.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  const char* err;
};

class FieldArgumentsRefused : public testing::TestWithParam<Refused> {};

// A refused command yields no options and exit status 2. Its message must match exactly, including
// the single trailing newline.
TEST_P(FieldArgumentsRefused, EndWithStatus2AndOneLine) {
  const ParsedArguments parsed = Parse(GetParam().args);
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.exit_status, 2);
  EXPECT_EQ(parsed.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FieldArgumentsRefused,
    testing::Values(
        Refused{"SeveralDataFiles",
                {"--field", "p.csv", "a.csv", "b.csv"},
                "tubalis-batch: --field łączy się z jednym plikiem danych: "
                "pomiary wskazują wady tego pliku\n"},
        Refused{"NegativeFieldTolerance",
                {"--field", "p.csv", "--field-tolerance-mm", "-0.1", "a.csv"},
                "tubalis-batch: niepoprawna wartość --field-tolerance-mm: "
                "'-0.1' (liczba mm nie mniejsza niż 0)\n"},
        Refused{"ConfidenceZero",
                {"--verification-confidence", "0", "a.csv"},
                "tubalis-batch: niepoprawna wartość --verification-confidence: "
                "'0' (procent większy niż 0 i mniejszy niż 100)\n"},
        Refused{"ConfidenceHundred",
                {"--verification-confidence", "100", "a.csv"},
                "tubalis-batch: niepoprawna wartość --verification-confidence: "
                "'100' (procent większy niż 0 i mniejszy niż 100)\n"},
        Refused{"ConfidenceNotANumber",
                {"--verification-confidence", "x", "a.csv"},
                "tubalis-batch: niepoprawna wartość --verification-confidence: "
                "'x' (procent większy niż 0 i mniejszy niż 100)\n"}),
    test_support::RowName<Refused>);

// Reads the whole file in binary so bytes compare exactly. A missing file gives an empty string
// rather than an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Hundredths of a millimetre as a file writes them: "2.35".
std::string Hundredths(int64_t hundredths) {
  // Pads the remainder to two digits, so 235 gives "2.35" and 5 gives "0.05". Callers pass only
  // non-negative values, clamping with max 0 first.
  std::string cents = std::to_string(hundredths % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return std::to_string(hundredths / 100) + "." + cents;
}

// A standard normal number from two of the generator's words (Box and
// Muller): mt19937's words are the same everywhere.
double StandardNormal(std::mt19937& random) {
  // Adding 1 and dividing by 2^32 + 1 keeps u1 strictly between 0 and 1, so the log stays finite
  // even when the word is 0.
  const double u1 = (random() + 1.0) / 4294967297.0;
  const double u2 = random() / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// The tally has 60 anomalies, and the crew measures the first 40 of them.
constexpr int kAnomalies = 60;
constexpr int kDrawn = 40;
// The tool reads 0.3 mm shallower than the crew finds, spread 0.4 mm.
constexpr double kTrueBiasMm = -0.3;
constexpr double kTrueSpreadMm = 0.4;

class FieldBatch : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the process id and the test name. That way concurrent runs and the
    // tests in this file never share files, and remove_all clears anything left by an earlier
    // crash.
    std::string name =
        testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() /
           ("tubalis-field-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    // "bez" holds a second copy of the tally, run without --field, so both runs' outputs can sit
    // side by side for comparison.
    fs::create_directories(dir_ / "bez");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The tally (rows 2 .. kAnomalies + 1, 8 mm wall, depths 1 to 5 mm) in
  // the test's folder and in "bez", and the field file: the first kDrawn
  // anomalies drawn around their depths, then the crew's odd rows.
  void WriteFiles() {
    // A fixed seed makes the depths and errors, and so every expected count, the same on every
    // run.
    std::mt19937 random(20241218);
    std::string tally =
        "Log Dist. [m],Event,WT [mm],Depth [mm],Length [mm],Width [mm]\n";
    for (int k = 1; k <= kAnomalies; ++k) {
      // Depths are in hundredths, 100 to 500, that is 1.00 to 5.00 mm. Anomaly k sits on tally row
      // k + 1 because the header is row 1.
      const int64_t depth = 100 + static_cast<int64_t>(random() % 401);
      ili_.push_back(depth);
      tally += std::to_string(10 * k) + ",Metal Loss,8," + Hundredths(depth) +
               ",40,30\n";
    }
    std::ofstream(dir_ / "r.csv", std::ios::binary) << tally;
    std::ofstream(dir_ / "bez" / "r.csv", std::ios::binary) << tally;
    std::string field =
        "Wiersz raportu,Zmierzona głębokość [mm],Data pomiaru,Uwagi\n";
    for (int k = 1; k <= kDrawn; ++k) {
      // The field depth is the inspection depth minus the error. A bias of -0.3 makes the crew
      // read deeper: 2.50 mm with an error of -0.3 gives 280 hundredths.
      const double error = kTrueBiasMm + kTrueSpreadMm * StandardNormal(random);
      const int64_t depth = std::max<int64_t>(
          0, std::llround((ili_[k - 1] / 100.0 - error) * 100));
      field_.push_back(depth);
      // The field file's row column names the tally row, k + 1, not the anomaly number.
      field += std::to_string(k + 1) + "," + Hundredths(depth) + ",,\n";
    }
    // No metal loss found under anomaly 41; an anomaly the tally does not
    // have; anomaly 5 again, shallower (the deeper reading holds); anomaly
    // 42 through its wall; anomaly 43 not measured.
    field += "42,0,,brak ubytku\n";
    field += "999,2.00,,\n";
    field += "6," + Hundredths(std::max<int64_t>(0, field_[4] - 50)) + ",,\n";
    // Row 43 is anomaly 42, and 8.40 mm exceeds the 8 mm wall.
    field += "43,8.40,,\n";
    field += "44,,,nie zmierzono\n";
    std::ofstream(dir_ / "pomiary.csv", std::ios::binary) << field;
  }

  struct Result {
    int status;
    std::string out;
    std::string err;
  };
  Result Run(const std::string& args) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    // env -i with LC_ALL=C starts the tool with an empty environment and the C locale, so its
    // output does not depend on the machine running the test.
    const int raw = std::system(("env -i LC_ALL=C " + std::string(TUBALIS_BATCH) +
                                 " " + args + " >" + out.string() + " 2>" +
                                 err.string())
                                    .c_str());
    // A child stopped by a signal reports -1, which fails every status check.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out),
            ReadAll(err)};
  }

  fs::path dir_;
  // Inspection depths in hundredths, indexed by anomaly number minus one.
  std::vector<int64_t> ili_;    // hundredths, by slot - 1
  std::vector<int64_t> field_;  // hundredths, the first kDrawn
};

TEST_F(FieldBatch, VerifiesTheRunAndPlansAtTheDepthsAssessed) {
  WriteFiles();
  const std::string options = "--diameter 508 --json --xlsx --date 2024-05-01 ";
  const Result r = Run(options + "--field " + (dir_ / "pomiary.csv").string() +
                       " " + (dir_ / "r.csv").string());
  ASSERT_EQ(r.status, 0) << r.err;
  // The same tally, run without --field in "bez", is the baseline for the outputs that must not
  // change.
  const Result plain = Run(options + (dir_ / "bez" / "r.csv").string());
  ASSERT_EQ(plain.status, 0) << plain.err;

  // Within where |e| <= sqrt(0.8^2 + 0.5^2) = 0.943 mm: in hundredths, 94.
  int within = 0;
  // Each drawn anomaly whose inspection and field depths differ by at most 94 hundredths counts as
  // within; the tool must report the same count.
  for (int k = 0; k < kDrawn; ++k) within += std::llabs(ili_[k] - field_[k]) <= 94;
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "r.json"));
  const nlohmann::json& v = doc["verification"];
  EXPECT_EQ(v["file"], "pomiary.csv");
  // Anomaly 41, measured at 0, and anomaly 42, through the wall, count. The row for 999, the
  // shallower duplicate and the unmeasured anomaly 43 do not.
  EXPECT_EQ(v["n"], kDrawn + 2);  // with the empty anomaly and the wall
  EXPECT_EQ(v["within"], within);
  EXPECT_EQ(v["confidence"], 95.0);
  EXPECT_EQ(v["certainty"], 80.0);
  EXPECT_TRUE(v["outcome"].is_string());

  // defects[4] is anomaly 5. Its assessed depth is the first, deeper reading; the later row 6
  // entry, 0.5 mm shallower, does not override it.
  const nlohmann::json& fifth = doc["defects"][4];
  EXPECT_EQ(fifth["depth_mm"].get<double>(), ili_[4] / 100.0);
  EXPECT_EQ(fifth["assessed_depth_mm"].get<double>(), field_[4] / 100.0);
  EXPECT_EQ(fifth["depth_source"], "field");
  EXPECT_EQ(fifth["tolerance_source"], "field");
  EXPECT_EQ(fifth["tolerance_mm"], 0.5);
  // defects[40] is anomaly 41, where the crew found no metal loss, so it is assessed at 0 rather
  // than at the inspection depth.
  EXPECT_EQ(doc["defects"][40]["assessed_depth_mm"], 0.0);
  // Anomaly 42 measured through the wall is kept at 8.4 mm and has no remaining life.
  const nlohmann::json& through = doc["defects"][41];
  EXPECT_EQ(through["assessed_depth_mm"], 8.4);
  EXPECT_EQ(through["remaining_life_years"], 0.0);
  // Anomaly 43 had an empty depth, so it has no field record and keeps the inspection depth.
  EXPECT_TRUE(doc["defects"][42]["field"].is_null());
  EXPECT_EQ(doc["defects"][42]["depth_source"], "inspection");

  // The crew's odd rows, each named.
  EXPECT_NE(r.err.find("wiersz 43, kolumna 1 („Wiersz raportu”): w wierszu "
                       "999 raportu nie ma wady"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("wiersze 6 i 44: wadę nr 5 zmierzono w obu"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("wada nr 42: zmierzona głębokość 8,4 mm sięga ścianki"),
            std::string::npos)
      << r.err;
  // The stdout summary repeats the count of 42 measured and the same within count.
  EXPECT_NE(r.out.find("\n  weryfikacja z pomiary.csv: zmierzono 42, w "
                       "tolerancji " +
                       std::to_string(within) + " ("),
            std::string::npos)
      << r.out;

  // The listings and charts stay the inspection's.
  for (const char* name : {"r.wyn", "r.tab", "r1.wmf", "r2.wmf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadAll(dir_ / name), ReadAll(dir_ / "bez" / name));
  }
  const nlohmann::json without =
      nlohmann::json::parse(ReadAll(dir_ / "bez" / "r.json"));
  // Without --field the JSON still carries the "verification" key, set to null, and its defects
  // have no depth_source.
  EXPECT_TRUE(without.contains("verification"));
  EXPECT_TRUE(without["verification"].is_null());
  EXPECT_FALSE(without["defects"][0].contains("depth_source"));
}

TEST_F(FieldBatch, AFieldFileThatCannotBeReadLeavesTheOtherOutputs) {
  // brak.csv is never written, so it is missing; zle.csv exists but has no depth column.
  WriteFiles();
  std::ofstream(dir_ / "zle.csv", std::ios::binary)
      << "Nr wady,Uwagi\n1,nic\n";
  const std::string data = (dir_ / "r.csv").string();
  for (const char* name : {"brak.csv", "zle.csv"}) {
    SCOPED_TRACE(name);
    const std::string field = (dir_ / name).string();
    const Result r =
        Run("--diameter 508 --json --xlsx --field " + field + " " + data);
    // An unreadable field file exits with status 1. The message names both the data file and the
    // field file, yet every other output is still written.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tubalis-batch: " + data + ": "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    for (const char* output :
         {"r.wyn", "r.tab", "r1.wmf", "r2.wmf", "r.json", "r-wyniki.xlsx"}) {
      SCOPED_TRACE(output);
      EXPECT_TRUE(fs::exists(dir_ / output));
    }
    const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "r.json"));
    EXPECT_TRUE(doc["verification"].is_null());
    EXPECT_EQ(doc["defects"][0]["tolerance_source"], "default");
    // The JSON and workbook are removed so the second pass proves they are written again, not left
    // over from the first.
    fs::remove(dir_ / "r.json");
    fs::remove(dir_ / "r-wyniki.xlsx");
  }
}

// With a previous run, a depth measured a year after the inspection is
// taken back by the anomaly's measured rate (its floor included) before it
// is compared; an anomaly growing at the assumed rate only is compared as
// measured, and the note counts it.
TEST_F(FieldBatch, TakesFieldDepthsBackAtTheComparisonsMeasuredRates) {
  SyntheticOptions synthetic;
  synthetic.seed = 11;
  synthetic.joints = 200;
  const SyntheticPair pair = MakeSyntheticPair(synthetic);
  std::ofstream(dir_ / "stary.csv", std::ios::binary)
      << TallyCsvText(pair.previous, 508);
  std::ofstream(dir_ / "nowy.csv", std::ios::binary)
      << TallyCsvText(pair.current, 508);
  // --years 6 sets how far the previous run lies behind, from which the tool derives each
  // anomaly's measured rate.
  const std::string common = "--json --previous " + (dir_ / "stary.csv").string() +
                             " --years 6 --date 2024-05-01 ";
  // The anomalies and their rates, from a run without the field file.
  ASSERT_EQ(Run(common + (dir_ / "nowy.csv").string()).status, 0);
  const nlohmann::json before =
      nlohmann::json::parse(ReadAll(dir_ / "nowy.json"));
  // Measured 2025-05-01, 365 days on: 0.5 mm deeper than inspected, in
  // hundredths as a crew writes them.
  const double years = 365 / 365.2425;
  std::string field = "Wiersz raportu,Zmierzona głębokość [mm],Data pomiaru\n";
  struct Expected {
    std::size_t index;
    double compared;
    bool measured_rate;
  };
  std::vector<Expected> expected;
  int assumed = 0;
  // Takes at most the first 30 defects, each measured 50 hundredths, that is 0.5 mm, deeper than
  // the tool reported.
  for (std::size_t i = 0; i < before["defects"].size() && expected.size() < 30;
       ++i) {
    const nlohmann::json& d = before["defects"][i];
    const int64_t hundredths =
        std::llround(d["depth_mm"].get<double>() * 100) + 50;
    field += std::to_string(d["source_row"].get<int>()) + "," +
             Hundredths(hundredths) + ",2025-05-01\n";
    // Defects whose growth_source is "default" grow at the assumed rate and are compared at their
    // depth as measured.
    const bool measured = d["growth_source"] != "default";
    assumed += !measured;
    const double depth = hundredths / 100.0;
    expected.push_back(
        {i,
         measured ? std::max(0.0, depth - d["used_growth_mm_per_year"]
                                                  .get<double>() * years)
                  : depth,
         measured});
  }
  // Both kinds must occur among the 30, or one branch would go untested.
  ASSERT_GT(assumed, 0);
  ASSERT_LT(assumed, 30);
  std::ofstream(dir_ / "pomiary.csv", std::ios::binary) << field;

  const Result r = Run(common + "--field " + (dir_ / "pomiary.csv").string() +
                       " " + (dir_ / "nowy.csv").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "nowy.json"));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.index);
    const nlohmann::json& d = doc["defects"][e.index];
    // The reported error is the inspection depth minus the depth taken back to the inspection
    // date.
    const double error = d["depth_mm"].get<double>() - e.compared;
    EXPECT_NEAR(d["field"]["error_mm"].get<double>(), error, 1e-9);
  }
  // The verification note must name how many anomalies used the assumed rate.
  EXPECT_NE(doc["verification"]["note"].get<std::string>().find(
                "u " + std::to_string(assumed) + " anomalii"),
            std::string::npos)
      << doc["verification"]["note"];
}

}  // namespace
}  // namespace tubalis
