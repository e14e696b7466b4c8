// The field file held as loaded: read whole once, then matched again with
// the job as often as the window's values change, the same rows as a read
// of the file itself; a file that cannot be a field file is refused
// naming it.
#include "planning/field_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "../tally/tally_testing.h"
#include "tally/tally.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary one, removed after.
class FieldSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("field_source_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

// Three metal losses of an 8 mm wall on rows 2 to 4.
std::unique_ptr<Job> ThreeAnomalies() {
  return testing::LoadCsv(
      "Log Dist. [m],Event,WT [mm],Depth [mm],Length [mm],Width [mm]\n"
      "10,Metal Loss,8,2.00,40,30\n"
      "20,Metal Loss,8,3.00,40,30\n"
      "30,Metal Loss,8,4.00,40,30\n",
      TallyOptions{508.0});
}

TEST_F(FieldSourceTest, HoldsTheBytesAndReadsAsTheFileReads) {
  const std::unique_ptr<Job> job = ThreeAnomalies();
  const std::string text =
      "Wiersz raportu;Zmierzona głębokość [mm];Data pomiaru\n"
      "3;3,40;2024-05-06\n"
      "4;0;2024-05-07\n";
  // The extension in capitals is the same extension.
  const std::string path = Write("POMIARY.CSV", text);
  const FieldSource source = LoadFieldSource(path);
  EXPECT_EQ(source.path, path);
  EXPECT_EQ(source.format, FieldFormat::kCsv);
  EXPECT_EQ(source.bytes, text);

  // The file gone, the rows are read from what was loaded.
  fs::remove(path);
  const FieldFile held = ReadFieldSource(*job, source);
  ASSERT_EQ(held.measurements.size(), 2u);
  EXPECT_EQ(held.file, path);
  EXPECT_EQ(held.measurements[0].slot, 2);
  EXPECT_EQ(held.measurements[0].depth_mm, 3.4);
  EXPECT_EQ(held.measurements[1].slot, 3);
  EXPECT_EQ(held.measurements[1].depth_mm, 0.0);
}

TEST_F(FieldSourceTest, AnXlsxNameIsReadAsAWorkbook) {
  const std::string path = Write("pomiary.xlsx", "PK");
  EXPECT_EQ(LoadFieldSource(path).format, FieldFormat::kXlsx);
}

TEST_F(FieldSourceTest, RefusesWhatCannotBeAFieldFileNamingIt) {
  const std::string text_file = Write("pomiary.txt", "Nr wady\n");
  try {
    LoadFieldSource(text_file);
    ADD_FAILURE() << "loaded";
  } catch (const FieldFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Plik " + text_file +
                  " nie jest plikiem pomiarów: plik pomiarów ma rozszerzenie "
                  ".csv lub .xlsx.");
  }
  const std::string folder = (dir_ / "folder.csv").string();
  fs::create_directories(folder);
  for (const std::string& path :
       {(dir_ / "brak.csv").string(), folder}) {
    SCOPED_TRACE(path);
    try {
      LoadFieldSource(path);
      ADD_FAILURE() << "loaded";
    } catch (const FieldFileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tubalis
