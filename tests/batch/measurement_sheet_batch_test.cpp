// The measurement sheet the batch command writes with the excavation
// sheets, and its refusal to write over the crew's file given with --field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch.h"
#include "zip_parts.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The numbers in column `column` ("A", "B") of a sheet's XML, rows 2 on.
std::vector<long> ColumnNumbers(const std::string& xml,
                                const std::string& column) {
  const std::regex cell("<c r=\"" + column +
                        "([0-9]+)\"[^>]*><v>([-0-9.]+)</v></c>");
  std::vector<long> numbers;
  for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end;
       ++it) {
    if (std::stol((*it)[1]) >= 2) numbers.push_back(std::stol((*it)[2]));
  }
  return numbers;
}

class MeasurementSheetBatch : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tubalis-pomiary-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    data_ = dir_ / "pole.csv";
    fs::copy_file(fs::path(TUBALIS_TEST_DATA) / "tally/field_plan.csv", data_);
    // Every entry of the plan dug.
    options_.files = {data_.string()};
    options_.json = true;
    options_.dig_sheets = true;
    options_.dig_erf = 0;
    options_.date = CalendarDate::Parse("2026-05-01");
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run() {
    out_.str("");
    err_.str("");
    return RunBatch(options_, out_, err_);
  }

  fs::path dir_, data_;
  BatchOptions options_;
  std::ostringstream out_, err_;
};

// One row per anomaly of each excavation, the excavation's number beside
// the anomaly's, in the order of the sheets (the JSON's "dig_sheets").
TEST_F(MeasurementSheetBatch, DigSheetsBringTheMeasurementSheetBesideThem) {
  ASSERT_EQ(Run(), 0) << err_.str();
  const fs::path sheet = dir_ / "pole-pomiary.xlsx";
  ASSERT_TRUE(fs::exists(sheet));
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  std::vector<long> excavations, numbers;
  long k = 0;
  for (const auto& entry : doc["dig_sheets"]["entries"]) {
    ++k;
    for (const auto& slot : doc["plan"][entry.get<std::size_t>()]["defects"]) {
      excavations.push_back(k);
      numbers.push_back(
          doc["defects"][slot.get<std::size_t>() - 1]["number"].get<long>());
    }
  }
  ASSERT_FALSE(excavations.empty());
  const std::string xml =
      test_support::ReadZipPart(sheet.string(), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(ColumnNumbers(xml, "A"), excavations);
  EXPECT_EQ(ColumnNumbers(xml, "B"), numbers);
}

TEST_F(MeasurementSheetBatch, NoMeasurementSheetWithoutTheDigSheets) {
  options_.dig_sheets = false;
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_FALSE(fs::exists(dir_ / "pole-pomiary.xlsx"));
}

// The crew's filled-in sheet given back under the name the new one would
// take (here spelt another way): it stays as the crew left it, and one
// warning says why no sheet was written.
TEST_F(MeasurementSheetBatch, NeverWritesOverTheFieldFile) {
  ASSERT_EQ(Run(), 0) << err_.str();
  const fs::path sheet = dir_ / "pole-pomiary.xlsx";
  const std::string crews = ReadAll(sheet);
  const auto written = fs::last_write_time(sheet);
  options_.field = (dir_ / "." / "pole-pomiary.xlsx").string();
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_EQ(ReadAll(sheet), crews);
  EXPECT_EQ(fs::last_write_time(sheet), written);
  const std::string warning = "tubalis-batch: ostrzeżenie: nie zapisano arkusza "
                              "pomiarów " +
                              sheet.string() +
                              ": to plik pomiarów podany w --field, nowy "
                              "arkusz zastąpiłby wpisane w nim pomiary\n";
  EXPECT_EQ(Count(err_.str(), warning), 1u) << err_.str();
  EXPECT_EQ(Count(err_.str(), "arkusza pomiarów"), 1u) << err_.str();
  EXPECT_TRUE(fs::exists(dir_ / "pole-wykopy.pdf"));
}

// A sheet that cannot be written: one error line naming it, status 1, and
// every other output written.
TEST_F(MeasurementSheetBatch, ASheetThatCannotBeWrittenLeavesTheOthers) {
  fs::create_directory(dir_ / "pole-pomiary.xlsx");
  EXPECT_EQ(Run(), 1);
  const std::string line = "tubalis-batch: " + data_.string() +
                           ": Nie można zapisać skoroszytu „" +
                           (dir_ / "pole-pomiary.xlsx").string() + "”: ";
  EXPECT_EQ(Count(err_.str(), line), 1u) << err_.str();
  for (const char* name : {"pole.wyn", "pole.tab", "pole1.wmf", "pole2.wmf",
                           "pole.json", "pole-wykopy.pdf"}) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "pole-pomiary.xlsx"));
}

// Another field file leaves the new sheet to be written.
TEST_F(MeasurementSheetBatch, AnotherFieldFileDoesNotStopTheSheet) {
  ASSERT_EQ(Run(), 0) << err_.str();
  fs::rename(dir_ / "pole-pomiary.xlsx", dir_ / "pomiary-z-wykopow.xlsx");
  options_.field = (dir_ / "pomiary-z-wykopow.xlsx").string();
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_TRUE(fs::exists(dir_ / "pole-pomiary.xlsx"));
  EXPECT_EQ(Count(err_.str(), "arkusza pomiarów"), 0u) << err_.str();
}

}  // namespace
}  // namespace tubalis
