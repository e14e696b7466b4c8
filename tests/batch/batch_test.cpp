// The batch command end to end: the real executable on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch.h"
#include "common/codepage.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class BatchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tubalis-batch-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path CopyExample(const std::string& name) {
    const fs::path target = dir_ / name;
    fs::copy_file(fs::path(TUBALIS_EXAMPLES) / "rura.txt", target);
    return target;
  }

  RunResult Run(const std::string& args, const std::string& env = "LC_ALL=C") {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = "env " + env + " " + TUBALIS_BATCH + " " + args +
                                " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
  }

  fs::path dir_;
};

TEST_F(BatchCommand, WritesTheFourResultsNextToTheDataFile) {
  const fs::path data = CopyExample("rura.txt");
  const RunResult r = Run(data.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"rura.wyn", "rura.tab", "rura1.wmf", "rura2.wmf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir_ / name));
    EXPECT_GT(fs::file_size(dir_ / name), 0u);
  }
  // One summary line naming the file and the files written.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  EXPECT_EQ(r.out.rfind(data.string() + ": wad ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("zapisano rura.wyn, rura.tab, rura1.wmf, rura2.wmf"),
            std::string::npos);
}

TEST_F(BatchCommand, TakesSmysAndMaopWithPointOrComma) {
  const fs::path data = CopyExample("rura.txt");
  // SMYS 360 gives a design pressure of 8.1 MPa for the example; a MAOP of
  // 7,5 stays, 99.9 is lowered to the design pressure.
  RunResult r = Run("--smys 360 --maop 7,5 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string wyn = ReadAll(dir_ / "rura.wyn");
  EXPECT_NE(wyn.find(Utf8ToCp1250(" [MPa]  ciśnienie operacyjne MAOP:  7.5 [MPa]")),
            std::string::npos);
  r = Run("--smys=360.0 --maop=99.9 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  wyn = ReadAll(dir_ / "rura.wyn");
  EXPECT_NE(wyn.find(Utf8ToCp1250("ciśnienie projektowe:  8.10 [MPa]")),
            std::string::npos);
  EXPECT_NE(wyn.find("operacyjne MAOP:  8.1 [MPa]"), std::string::npos);
}

TEST_F(BatchCommand, GoesOnAfterAFailingFileAndReportsIt) {
  const fs::path good = CopyExample("dobry.txt");
  const fs::path bad = dir_ / "zly.txt";
  {
    std::ofstream out(bad, std::ios::binary);
    out << "x\r\nt1\r\nt2\r\nsrednica 508\r\n5\r\n6\r\n7\r\n8\r\n"
           "  1  10,5 z 3.0 10 10 1 8\r\n";
  }
  const RunResult r = Run(bad.string() + " " + (dir_ / "brak.txt").string() +
                          " " + good.string());
  EXPECT_EQ(r.status, 1);
  // The good file is still processed, after the two failures.
  EXPECT_TRUE(fs::exists(dir_ / "dobry.wyn"));
  EXPECT_EQ(r.out.rfind(good.string() + ": ", 0), 0u) << r.out;
  // One line per failing file, naming it; nothing written for it.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_NE(r.err.find("tubalis-batch: " + bad.string() + ": "), std::string::npos);
  EXPECT_NE(r.err.find("brak.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "zly.wyn"));
  EXPECT_FALSE(fs::exists(dir_ / "zly1.wmf"));
}

TEST_F(BatchCommand, ReportsAnUnwritableListingAndWritesNoChart) {
  const fs::path data = CopyExample("rura.txt");
  // A folder standing where the listing must go stops the writing even for
  // root, for whom permissions would not.
  fs::create_directory(dir_ / "rura.wyn");
  const RunResult r = Run(data.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rura.wyn"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "rura.tab"));
  EXPECT_FALSE(fs::exists(dir_ / "rura1.wmf"));
}

TEST_F(BatchCommand, ChartTextsFollowTheLocaleDecimalSeparator) {
  const fs::path data = CopyExample("rura.txt");
  const std::string projected = Utf8ToCp1250("ciśnienie projektowe: ");
  ASSERT_EQ(Run(data.string(), "LC_ALL=pl_PL.UTF-8").status, 0);
  EXPECT_NE(ReadAll(dir_ / "rura1.wmf").find(projected + "8,1[MPa]"), std::string::npos);
  ASSERT_EQ(Run(data.string(), "LC_ALL=C").status, 0);
  EXPECT_NE(ReadAll(dir_ / "rura1.wmf").find(projected + "8.1[MPa]"), std::string::npos);
  // The listings keep the point whatever the locale.
  EXPECT_NE(ReadAll(dir_ / "rura.wyn").find("8.10 [MPa]"), std::string::npos);
}

TEST_F(BatchCommand, RefusesBadArguments) {
  const fs::path data = CopyExample("rura.txt");
  for (const std::string& args :
       {"--smys abc " + data.string(), "--maop -1 " + data.string(), std::string("")}) {
    SCOPED_TRACE(args);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
  }
  EXPECT_EQ(Run("--version").out, std::string("tubalis-batch ") + TUBALIS_VERSION + "\n");
  const RunResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--smys"), std::string::npos);
  EXPECT_NE(help.out.find("--maop"), std::string::npos);
}

TEST(ParseMpa, AcceptsDecimalNumbersWithPointOrComma) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"360", 360.0}, {"7,5", 7.5},  {"7.5", 7.5},     {",5", 0.5},
      {"8.", 8.0},    {"0", 0.0},    {"", std::nullopt}, {"-1", std::nullopt},
      {"+1", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt},
      {"1e3", std::nullopt}, {"7,5,1", std::nullopt}, {".", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseMpa(c.text), c.expected);
  }
}

}  // namespace
}  // namespace tubalis
