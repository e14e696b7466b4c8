#include "common/beside_data_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/error.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// The two naming rules side by side: a text data file keeps its name's
// length, a tally gives its stem whatever its extension's length.
TEST(BesideDataFileName, TextDataFileAndTallyFollowTheirOwnRule) {
  EXPECT_EQ(BesideDataFileName("/dane/rura.txt", DataFileKind::kText, "json"),
            "/dane/rura.json");
  EXPECT_EQ(BesideDataFileName("/dane/rura.dat", DataFileKind::kText, "wyn"),
            "/dane/rura.wyn");
  EXPECT_EQ(BesideDataFileName("/dane/raport.xlsx", DataFileKind::kTally,
                               "wyn"),
            "/dane/raport.wyn");
  EXPECT_EQ(BesideDataFileName("/dane/raport.csv", DataFileKind::kTally,
                               "json"),
            "/dane/raport.json");
  // The text rule counts characters, not the extension.
  EXPECT_EQ(BesideDataFileName("/dane/raport.xlsx", DataFileKind::kText,
                               "wyn"),
            "/dane/raport.xwyn");
}

class BesideDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tubalis-beside-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
};

// The pieces a producer hands over land in order, and a file written
// before is replaced, not appended to.
TEST_F(BesideDataFile, WritesThePiecesInOrderOverAnOlderFile) {
  const std::string data = (folder_ / "raport.csv").string();
  std::ofstream(folder_ / "raport.json") << "stara zawartosc, dluzsza";
  WriteBesideDataFile(data, DataFileKind::kTally, "json",
                      [](const ByteSink& sink) {
                        sink("{\"a\":");
                        sink("");
                        sink("1}\n");
                      });
  EXPECT_EQ(Read(folder_ / "raport.json"), "{\"a\":1}\n");
}

// A data file named like its output is never overwritten.
TEST_F(BesideDataFile, RefusesTheDataFilesOwnName) {
  const fs::path data = folder_ / "rura.wyn";
  std::ofstream(data) << "dane";
  EXPECT_THROW(WriteBesideDataFile(data.string(), DataFileKind::kText, "wyn",
                                   std::string_view("wyniki")),
               IoError);
  EXPECT_EQ(Read(data), "dane");
}

// A folder that does not exist: the message names the file.
TEST_F(BesideDataFile, AFileThatCannotBeCreatedIsNamed) {
  const std::string data = (folder_ / "brak" / "rura.txt").string();
  try {
    WriteBesideDataFile(data, DataFileKind::kText, "json",
                        std::string_view("{}"));
    ADD_FAILURE() << "the write did not fail";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find((folder_ / "brak" / "rura.json")
                                             .string()),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tubalis
