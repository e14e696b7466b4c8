// The batch command end to end: the real executable on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

class BatchCommand : public testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name carries a slash.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() /
           ("tubalis-batch-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path CopyExample(const std::string& name) {
    const fs::path target = dir_ / name;
    fs::copy_file(fs::path(TUBALIS_EXAMPLES) / "rura.txt", target);
    return target;
  }

  // The command under a clean environment holding only `env`.
  RunResult Run(const std::string& args, const std::string& env = "LC_ALL=C") {
    return RunCommand("env -i " + env + " " + TUBALIS_BATCH + " " + args);
  }

  RunResult RunCommand(const std::string& command) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const int raw = std::system(
        (command + " >" + out.string() + " 2>" + err.string()).c_str());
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

TEST_F(BatchCommand, ListingsAndSummaryAreTheSameUnderAPolishLocale) {
  const fs::path data = CopyExample("rura.txt");
  const RunResult c = Run("--maop 7,5 " + data.string(), "LC_ALL=C");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string wyn = ReadAll(dir_ / "rura.wyn");
  const std::string tab = ReadAll(dir_ / "rura.tab");
  ASSERT_NE(wyn.find("7.5 [MPa]"), std::string::npos);
  const RunResult polish =
      Run("--maop 7,5 " + data.string(), "LANG=pl_PL.UTF-8 LC_NUMERIC=pl_PL.UTF-8");
  ASSERT_EQ(polish.status, 0) << polish.err;
  EXPECT_EQ(polish.out, c.out);
  EXPECT_EQ(ReadAll(dir_ / "rura.wyn"), wyn);
  EXPECT_EQ(ReadAll(dir_ / "rura.tab"), tab);
}

TEST_F(BatchCommand, LinksNoQtLibrary) {
  const RunResult r = RunCommand(std::string("ldd ") + TUBALIS_BATCH);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Qt"), std::string::npos) << r.out;
}

TEST_F(BatchCommand, AnswersHelpAndVersionWithoutTouchingAFile) {
  const fs::path data = CopyExample("rura.txt");
  const RunResult version = Run("--version " + data.string());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tubalis-batch ") + TUBALIS_VERSION + "\n");
  const RunResult help = Run("--help", "LC_ALL=pl_PL.UTF-8");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("--smys"), std::string::npos);
  EXPECT_NE(help.out.find("--maop"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
}

// The plan's outputs: the workbook beside the data file under the stem's
// name, the JSON result with the plan's members.
TEST_F(BatchCommand, WritesTheWorkbookAndThePlanInTheJson) {
  const fs::path data = CopyExample("rura.txt");
  const RunResult r =
      Run("--xlsx --json --interaction 6t --growth 0.25 --date 2024-05-01 " +
          data.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(fs::file_size(dir_ / "rura-wyniki.xlsx"), 0u);
  const std::string json = ReadAll(dir_ / "rura.json");
  EXPECT_NE(json.find("\"interaction\": \"6t\""), std::string::npos);
  EXPECT_NE(json.find("\"growth_mm_per_year\": 0.25"), std::string::npos);
  EXPECT_NE(json.find("\"used_growth_mm_per_year\": 0.25"), std::string::npos);
}

TEST_F(BatchCommand, AnUnwritableWorkbookLeavesTheOtherOutputs) {
  const fs::path data = CopyExample("rura.txt");
  fs::create_directory(dir_ / "rura-wyniki.xlsx");
  const RunResult r = Run("--xlsx --json " + data.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rura-wyniki.xlsx"), std::string::npos) << r.err;
  for (const char* name :
       {"rura.wyn", "rura.tab", "rura1.wmf", "rura2.wmf", "rura.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir_ / name));
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "rura-wyniki.xlsx"));
}

struct BadArguments {
  const char* name;
  const char* args;  // "DATA" stands for the copied example
  const char* err;
};

class BatchCommandRefuses : public BatchCommand,
                            public testing::WithParamInterface<BadArguments> {};

TEST_P(BatchCommandRefuses, WithStatus2BeforeReadingAnyFile) {
  const fs::path data = CopyExample("rura.txt");
  std::string args = GetParam().args;
  if (const size_t at = args.find("DATA"); at != std::string::npos) {
    args.replace(at, 4, data.string());
  }
  const RunResult r = Run(args, "LC_ALL=pl_PL.UTF-8");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BatchCommandRefuses,
    testing::Values(
        BadArguments{"BadSmys", "--smys abc DATA",
                     "tubalis-batch: niepoprawna wartość --smys: 'abc'\n"},
        BadArguments{"NegativeMaop", "--maop -1 DATA",
                     "tubalis-batch: niepoprawna wartość --maop: '-1'\n"},
        BadArguments{"NoFile", "",
                     "tubalis-batch: nie podano pliku danych (zob. --help)\n"},
        BadArguments{"UnknownOption", "--smyss 300 DATA",
                     "tubalis-batch: nieznana opcja '--smyss' (zob. --help)\n"},
        BadArguments{"NegativeGrowth", "--growth -0.1 DATA",
                     "tubalis-batch: niepoprawna wartość --growth: '-0.1'\n"},
        BadArguments{"GrowthNotANumber", "--growth 0.4x DATA",
                     "tubalis-batch: niepoprawna wartość --growth: '0.4x'\n"},
        BadArguments{"DateThatIsNoDate", "--date 2023-02-29 DATA",
                     "tubalis-batch: niepoprawna wartość --date: '2023-02-29' "
                     "(oczekiwano RRRR-MM-DD)\n"},
        BadArguments{"UnknownRule", "--interaction DNV DATA",
                     "tubalis-batch: niepoprawna wartość --interaction: 'DNV' "
                     "(dozwolone: dnv, 6t, none)\n"}),
    [](const testing::TestParamInfo<BadArguments>& row) {
      return std::string(row.param.name);
    });

}  // namespace
}  // namespace tubalis
