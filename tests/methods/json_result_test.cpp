#include "methods/json_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "common/error.h"
#include "common/json_text.h"
#include "fixture_jobs.h"
#include "job/data_file.h"
#include "methods/defect_input.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StoredDefect {
  int nr;
  double position;
  const char* side;  // Windows-1250, blank then letter
  double clock, length, width, depth, wall;
  bool is_short;
  double reduction, lmax, lstar, long_reduction;
};

// The job of tests/data/json_result_golden.json (methods_reference.py
// --golden). The assessment's results are stored as given; which of LMax,
// LStar and LongReduction appear follows from each defect's case:
//   Nr 3: middle band, short -> LMax, LStar
//   Nr 5: shallow, short -> LStar; b31g acceptable without calculation,
//         every length allowed
//   Nr 7: deep (d/t 0.875), long -> LongReduction; no method applies
//   Nr 9: thin wall, Ps of b31g below MAOP at any length and depth
Job GoldenJob() {
  Job job;
  job.DataFileName = "/tmp/dane/próba.txt";
  job.Diameter = 508;
  job.Smys = 360;
  job.DesignPressure = 8.1;
  job.Maop = 7;
  job.DataLoaded = true;
  constexpr double kLeftOver = -777.25;  // must not reach the file
  const StoredDefect defects[] = {
      {3, 81.5, " z", 3.5, 150, 40, 4, 8, true, 0.998, 53.5, 0.851, kLeftOver},
      {5, 120.25, " w", 11, 100, 20, 0.5, 8, true, 1.0, kLeftOver, 2.5,
       kLeftOver},
      {7, 200, " z", 6, 600, 50, 7, 8, false, 0.0, kLeftOver, kLeftOver, 0.9},
      {9, 1234.567, " w", 0.5, 50, 10, 1, 6, true, 1.0, 302.9, 0.125,
       kLeftOver},
  };
  for (const StoredDefect& s : defects) {
    TDefect& d = job.Defects[++job.DefectCount];
    d.Nr = s.nr;
    d.Position = s.position;
    d.Side = s.side;
    d.Clock = s.clock;
    d.Length = s.length;
    d.Width = s.width;
    d.Depth = s.depth;
    d.Wall = s.wall;
    d.IsShort = s.is_short;
    d.Reduction = s.reduction;
    d.LMax = s.lmax;
    d.LStar = s.lstar;
    d.LongReduction = s.long_reduction;
  }
  return job;
}

TEST(JobResultJson, MatchesTheGoldenFile) {
  const std::string golden =
      ReadFile(TUBALIS_TEST_DATA "/json_result_golden.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(JsonText(JobResultJson(GoldenJob(), std::nullopt)), golden);
}

TEST(JobResultText, IsTheDocumentsTextMadeDefectByDefect) {
  Job job = GoldenJob();
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  EXPECT_EQ(JobResultText(job, sets, std::nullopt),
            JsonText(JobResultJson(job, sets, std::nullopt)));
  job.DefectCount = 0;
  EXPECT_EQ(JobResultText(job, {}, std::nullopt),
            JsonText(JobResultJson(job, {}, std::nullopt)));
}

// Later parts of the program add their members through the hooks: the
// job's after its own, each defect's after "governing", in the streamed text
// as in the document.
TEST(JobResultJson, AdditionsFollowTheirOwnersMembers) {
  const Job job = GoldenJob();
  const auto sets = AssessJobMethods(job, std::nullopt);
  JsonAdditions additions;
  additions.job = [](nlohmann::ordered_json& top) { top["extra"] = 1; };
  additions.defect = [&](int slot, nlohmann::ordered_json& defect) {
    defect["slot"] = slot;
  };
  const nlohmann::ordered_json document =
      JobResultJson(job, sets, std::nullopt, additions);
  auto keys = [](const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
  };
  const std::vector<std::string> top = keys(document);
  ASSERT_EQ(top.size(), 9u);
  EXPECT_EQ(top[5], "design_pressure_mpa");
  EXPECT_EQ(top[6], "format");
  EXPECT_EQ(top[7], "extra");
  EXPECT_EQ(top[8], "defects");
  const auto& defects = document["defects"];
  ASSERT_EQ(defects.size(), 4u);
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(defects[slot - 1]["slot"], slot);
    EXPECT_EQ(keys(defects[slot - 1]).back(), "slot");
  }
  EXPECT_EQ(JobResultText(job, sets, std::nullopt, additions),
            JsonText(document));
}

// A top array made element by element: two chained additions fill each
// element in turn, in the document and in the streamed text alike; a key
// the top object does not hold adds nothing.
TEST(JobResultJson, ArrayAdditionsFillEachElementInChainOrder) {
  const Job job = GoldenJob();
  const auto sets = AssessJobMethods(job, std::nullopt);
  JsonAdditions first;
  first.job = [](nlohmann::ordered_json& top) {
    top["lines"] = nlohmann::ordered_json::array();
    top["after"] = true;
  };
  first.arrays["lines"] = {3, [](size_t i, nlohmann::ordered_json& line) {
                             line["index"] = i;
                             line["methods"]["b31g"] = 1.5 * i;
                           }};
  JsonAdditions second;
  second.arrays["lines"] = {7, [](size_t i, nlohmann::ordered_json& line) {
                              line["methods"]["b31g_at_tolerance"] = 2.0 * i;
                              line["last"] = i == 2;
                            }};
  second.arrays["absent"] = {2,
                             [](size_t, nlohmann::ordered_json& e) { e = 1; }};
  const JsonAdditions chained =
      ChainJsonAdditions(std::move(first), std::move(second));
  const nlohmann::ordered_json document =
      JobResultJson(job, sets, std::nullopt, chained);
  EXPECT_FALSE(document.contains("absent"));
  ASSERT_EQ(document["lines"].size(), 3u);
  EXPECT_EQ(document["lines"][2],
            nlohmann::ordered_json::parse(
                R"({"index": 2, "methods": {"b31g": 3.0,)"
                R"( "b31g_at_tolerance": 4.0}, "last": true})"));
  EXPECT_EQ(document["lines"][0]["last"], false);
  EXPECT_EQ(JobResultText(job, sets, std::nullopt, chained),
            JsonText(document));
}

TEST(JobResultJson, UnknownSmtsLeavesDnvNotComputed) {
  Job job = GoldenJob();
  job.Smys = 300;  // no grade within 1 %
  const nlohmann::ordered_json json = JobResultJson(job, std::nullopt);
  EXPECT_TRUE(json["smts_mpa"].is_null());
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
      "failure_pressure_mpa": null, "safe_pressure_mpa": null, "erf": null,
      "applicable": false, "note": "nie obliczono: nieznane SMTS",
      "allowable_length_mm": null, "allowable_length_unlimited": false,
      "allowable_depth_mm": null})");
  for (const auto& defect : json["defects"]) {
    EXPECT_EQ(defect["methods"]["dnv_rp_f101"], expected);
  }
}

TEST(JobResultJson, UsersSmtsReplacesTheGrades) {
  const nlohmann::ordered_json json = JobResultJson(GoldenJob(), 500.0);
  EXPECT_EQ(json["smts_mpa"], 500.0);
  // DNV's Pf is proportional to SMTS.
  const nlohmann::ordered_json grade = JobResultJson(GoldenJob(), std::nullopt);
  EXPECT_DOUBLE_EQ(
      json["defects"][0]["methods"]["dnv_rp_f101"]["failure_pressure_mpa"]
          .get<double>(),
      grade["defects"][0]["methods"]["dnv_rp_f101"]["failure_pressure_mpa"]
              .get<double>() *
          500 / 460);
}

TEST(JobResultJson, JobWithoutDefectsHasAnEmptyList) {
  Job job = GoldenJob();
  job.DefectCount = 0;
  EXPECT_EQ(JsonText(JobResultJson(job, std::nullopt)),
            "{\n"
            "  \"file\": \"próba.txt\",\n"
            "  \"diameter_mm\": 508.0,\n"
            "  \"smys_mpa\": 360.0,\n"
            "  \"smts_mpa\": 460.0,\n"
            "  \"maop_mpa\": 7.0,\n"
            "  \"design_pressure_mpa\": 8.1,\n"
            "  \"format\": \"txt\",\n"
            "  \"defects\": []\n"
            "}\n");
}

TEST(JobResultJson, SideLettersAndFileNameBecomeUtf8) {
  Job job = GoldenJob();
  job.DataFileName = "rura\xff.txt";  // not UTF-8: replaced, not refused
  job.Defects[1].Side = " \xB9";      // Windows-1250 'ą'
  const nlohmann::ordered_json json = JobResultJson(job, std::nullopt);
  EXPECT_EQ(json["defects"][0]["side"], "ą");
  EXPECT_NE(JsonText(json).find("\"file\": \"rura\xEF\xBF\xBD.txt\""),
            std::string::npos);
}

// Every double of the example's document reads back as the very double the
// methods computed.
TEST(JobResultJson, ExampleFileReadsBackToTheLastBit) {
  Job job = test_support::ExampleJob();
  const std::vector<MethodSet> sets = AssessJobMethods(job, std::nullopt);
  const std::string text = JobResultText(job, sets, std::nullopt);
  EXPECT_EQ(text, JsonText(JobResultJson(job, sets, std::nullopt)));
  const nlohmann::json read = nlohmann::json::parse(text);
  ASSERT_EQ(read["defects"].size(), static_cast<size_t>(job.DefectCount));
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    SCOPED_TRACE("defect " + std::to_string(slot));
    const nlohmann::json& defect = read["defects"][slot - 1];
    EXPECT_EQ(defect["position_m"].get<double>(), job.Defects[slot].Position);
    EXPECT_EQ(defect["reduction"].get<double>(), job.Defects[slot].Reduction);
    for (const Method method : kMethods) {
      const nlohmann::json& object = defect["methods"][MethodKey(method)];
      const MethodResult& result = sets[slot - 1][method];
      EXPECT_EQ(object["safe_pressure_mpa"].get<double>(),
                *result.safe_pressure);
      EXPECT_EQ(object["erf"].get<double>(), *result.erf);
      EXPECT_EQ(object["allowable_depth_mm"].get<double>(),
                *result.allowable_depth);
      if (result.allowable_length) {
        EXPECT_EQ(object["allowable_length_mm"].get<double>(),
                  *result.allowable_length);
      }
    }
  }
}

// A tally assessed as the batch command does it, with the report's values.
Job AssessedTally(const std::string& path) {
  Job job;
  test_support::LoadTallyAtSmys360(job, path);
  AssessDefects(job);
  return job;
}

// us_units.csv: joints 10 and 20 of SMYS 52 000 psi (358.53 MPa, grade
// L360: SMTS 460), joint 30 of 42 000 psi (289.58 MPa, L290: SMTS 415);
// MOP 1000, 1100 and 900 psi. Defects on rows 3, 6 (a vendor cluster), 7
// and 10.
TEST(JobResultJson, TallyDefectsCarryTheirRowJointAndJointValues) {
  const Job job = AssessedTally(TUBALIS_TEST_DATA "/tally/us_units.csv");
  ASSERT_EQ(job.DefectCount, 4);
  const nlohmann::ordered_json json = JobResultJson(job, std::nullopt);
  EXPECT_EQ(json["format"], "csv");
  const auto& defects = json["defects"];
  const int rows[] = {3, 6, 7, 10};
  const int joints[] = {10, 20, 20, 30};
  const bool clusters[] = {false, true, false, false};
  const double smys[] = {358.53, 358.53, 358.53, 289.58};
  const double smts[] = {460, 460, 460, 415};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("defect " + std::to_string(i + 1));
    EXPECT_EQ(defects[i]["source_row"], rows[i]);
    EXPECT_TRUE(defects[i]["joint"].is_number_integer());
    EXPECT_EQ(defects[i]["joint"], joints[i]);
    EXPECT_EQ(defects[i]["vendor_cluster"], clusters[i]);
    EXPECT_NEAR(defects[i]["smys_mpa"].get<double>(), smys[i], 0.005);
    EXPECT_TRUE(defects[i].contains("maop_mpa"));
    const MethodInput input =
        MethodInputFor(job, job.Defects[i + 1], std::nullopt);
    EXPECT_EQ(input.smys, defects[i]["smys_mpa"].get<double>());
    EXPECT_EQ(input.maop, defects[i]["maop_mpa"].get<double>());
    EXPECT_EQ(input.smts, smts[i]);
    EXPECT_EQ(MethodInputFor(job, job.Defects[i + 1], 500.0).smts, 500.0);
  }
  // The top level shows the lowest SMYS, as the listings do.
  EXPECT_NEAR(json["smys_mpa"].get<double>(), 289.58, 0.005);
  EXPECT_EQ(json["smts_mpa"], 415.0);
}

// pof_metric.csv: one SMYS (360 MPa, carried forward) but MAOP 63 and
// 50 bar; joint "1030A" is no number (carried forward to the last defect,
// whose row gives none).
TEST(JobResultJson, TallyJointsAsWrittenAndOnlyTheDifferingValue) {
  const Job job = AssessedTally(TUBALIS_TEST_DATA "/tally/pof_metric.csv");
  ASSERT_EQ(job.DefectCount, 5);
  const nlohmann::ordered_json json = JobResultJson(job, std::nullopt);
  const auto& defects = json["defects"];
  EXPECT_EQ(defects[0]["joint"], 1010);
  EXPECT_EQ(defects[2]["vendor_cluster"], true);
  EXPECT_EQ(defects[3]["joint"], "1030A");
  EXPECT_EQ(defects[4]["joint"], "1030A");
  for (const auto& defect : defects) {
    EXPECT_FALSE(defect.contains("smys_mpa"));
    EXPECT_TRUE(defect.contains("maop_mpa"));
  }
  EXPECT_EQ(json["smys_mpa"], 360.0);
}

// two_grades.csv: joints of SMYS 448 MPa (grade L450, SMTS 535) and 414 MPa
// (L415, SMTS 520), MAOP 70.7 bar on both. The top level gives the lowest
// applied and, with the additions, the highest.
TEST(JobResultJson, JointsOfTwoGradesGiveTheAppliedRanges) {
  const Job job = AssessedTally(TUBALIS_TEST_DATA "/tally/two_grades.csv");
  ASSERT_EQ(job.DefectCount, 3);
  const nlohmann::ordered_json json = JobResultJson(
      job, AssessJobMethods(job, std::nullopt), std::nullopt,
      AppliedRangesJsonAdditions(job, std::nullopt));
  EXPECT_EQ(json["smys_mpa"], 414.0);
  EXPECT_EQ(json["smys_mpa_max"], 448.0);
  // The lowest SMTS applied, not the grade of the lowest SMYS alone.
  EXPECT_EQ(json["smts_mpa"], 520.0);
  EXPECT_EQ(json["smts_mpa_max"], 535.0);
  EXPECT_NEAR(json["maop_mpa"].get<double>(), 7.07, 1e-12);
  EXPECT_EQ(json["maop_mpa_max"], json["maop_mpa"]);
  // A typed SMTS applies to every defect alike.
  const nlohmann::ordered_json typed = JobResultJson(
      job, AssessJobMethods(job, 600.0), 600.0,
      AppliedRangesJsonAdditions(job, 600.0));
  EXPECT_EQ(typed["smts_mpa"], 600.0);
  EXPECT_EQ(typed["smts_mpa_max"], 600.0);
}

// us_units.csv's joints differ in SMYS, SMTS and MAOP; pof_metric.csv's
// only in MAOP; an SMYS outside the grade table has no SMTS.
TEST(AppliedRange, LowestAndHighestOverTheDefects) {
  const Job us = AssessedTally(TUBALIS_TEST_DATA "/tally/us_units.csv");
  const AppliedRange smys = AppliedSmys(us);
  EXPECT_NEAR(smys.lowest, 289.58, 0.005);
  EXPECT_NEAR(smys.highest, 358.53, 0.005);
  EXPECT_TRUE(smys.differs);
  const std::optional<AppliedRange> smts = AppliedSmts(us, std::nullopt);
  ASSERT_TRUE(smts.has_value());
  EXPECT_EQ(smts->lowest, 415.0);
  EXPECT_EQ(smts->highest, 460.0);
  EXPECT_TRUE(AppliedMaop(us).differs);
  const Job pof = AssessedTally(TUBALIS_TEST_DATA "/tally/pof_metric.csv");
  EXPECT_FALSE(AppliedSmys(pof).differs);
  EXPECT_FALSE(AppliedSmts(pof, std::nullopt)->differs);
  EXPECT_TRUE(AppliedMaop(pof).differs);
  Job unknown = pof;
  unknown.UseJointSmys = false;
  unknown.Smys = 300;
  EXPECT_FALSE(AppliedSmts(unknown, std::nullopt).has_value());
  EXPECT_EQ(FirstDefectAboveSmts(us, 300), 1);
  EXPECT_EQ(FirstDefectAboveSmts(us, 358.53), 0);
}

TEST(JobResultJson, AnXlsxTallyNamesItsFormat) {
  const Job job = AssessedTally(TUBALIS_TEST_DATA "/tally/us_units.xlsx");
  EXPECT_EQ(JobResultJson(job, std::nullopt)["format"], "xlsx");
}

TEST(WriteJsonResult, WritesTheDocumentBesideTheDataFile) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / "json_result_test";
  std::filesystem::create_directories(dir);
  Job job = GoldenJob();
  job.DataFileName = (dir / "rura.txt").string();
  WriteJsonResult(job, std::nullopt);
  EXPECT_EQ(ReadFile((dir / "rura.json").string()),
            JsonText(JobResultJson(job, std::nullopt)));
  std::filesystem::remove_all(dir);
}

TEST(WriteJsonResult, MissingFolderThrowsIoError) {
  Job job = GoldenJob();
  job.DataFileName = "/nonexistent-folder-of-tubalis/rura.txt";
  EXPECT_THROW(WriteJsonResult(job, std::nullopt), IoError);
}


// The dimension class by the reported sizes beside the vendor's own: the
// two differ where the vendor classed on sizes the report rounds.
TEST(JobResultJson, ShapeClassesComputedAndAsTheVendorGivesThem) {
  Job job;
  LoadTallyBytes(job,
                 "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],"
                 "Width [mm],Anomaly Class\n"
                 "10,Metal Loss,8,20,30,30,GENE\n"
                 "20,Metal Loss,8,20,30,29.99,GENE\n"
                 "30,Metal Loss,8,20,9,9,\n"
                 "40,Metal Loss,8,20,150,0,AXSL\n",
                 TallyFormat::kCsv, "klasy.csv", TallyOptions{508.0});
  job.Smys = 360;
  ComputeJointDesignPressures(job);
  job.Maop = job.DesignPressure;
  AssessDefects(job);
  const nlohmann::ordered_json json = JobResultJson(job, std::nullopt);
  struct Expected {
    nlohmann::ordered_json computed, vendor;
  };
  const Expected expected[] = {{"general", "general"},
                               {"pitting", "general"},
                               {"pinhole", nullptr},
                               {nullptr, "axial_slotting"}};
  ASSERT_EQ(json["defects"].size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(json["defects"][i]["shape_class"], expected[i].computed);
    EXPECT_EQ(json["defects"][i]["shape_class_vendor"], expected[i].vendor);
  }
}

}  // namespace
}  // namespace tubalis
