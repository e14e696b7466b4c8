// What a tally's load does to the job: only a complete reading reaches it,
// the table grows past 1000 defects, and a text file loaded after a tally
// carries nothing of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "job/data_file.h"
#include "tally/tally.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::TallyData;

// A job holding pof_metric.csv (five defects, three welds), the earlier job the load tests start
// from.
std::unique_ptr<Job> PofJob() {
  auto job = std::make_unique<Job>();
  LoadTallyFile(*job, TallyData("pof_metric.csv"));
  return job;
}

// A girth weld at 0 m with wall 8.7 and OD 508, then count metal losses where row i lies at i m
// with a depth of 1 mm and a length of i mm. With the header on row 1 and the weld on row 2,
// defect i sits on source row i + 2, so 2500 is on row 2502.
std::string TallyOfLengths(int count) {
  std::string text =
      "log dist. [m],event,WT [mm],depth [mm],length [mm],OD "
      "[mm]\n0,GW,8.7,,,508\n";
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + ",Metal Loss,,1," + std::to_string(i) + ",\n";
  }
  return text;
}

TEST(LoadTally, AFailedLoadLeavesTheEarlierJobButNotLoaded) {
  auto job = PofJob();
  const TDefect before = job->Defects[2];
  // The appended depth "x" cannot be read, so the load throws TallyError after the three good
  // rows.
  EXPECT_THROW(LoadTallyBytes(*job, TallyOfLengths(3) + "9,Metal Loss,,x,1,\n",
                              TallyFormat::kCsv, "zly.csv"),
               TallyError);
  // A failed load only marks the job not loaded and takes the new file name; the defects, welds
  // and title of the earlier tally stay.
  EXPECT_FALSE(job->DataLoaded);
  EXPECT_EQ(job->DataFileName, "zly.csv");
  EXPECT_EQ(job->DefectCount, 5);
  EXPECT_EQ(job->Defects[2].Position, before.Position);
  EXPECT_EQ(job->Defects[2].Joint, before.Joint);
  EXPECT_EQ(job->Welds.size(), 3u);
  EXPECT_EQ(job->TitleLine1, "pof_metric.csv");
}

// A successful shorter load sets DefectCount to 2 and replaces the welds, but slot 3 still holds
// the third defect of the earlier tally, so readers must stop at DefectCount.
TEST(LoadTally, SlotsAboveAShorterTallyKeepTheEarlierRecords) {
  auto job = PofJob();
  LoadTallyBytes(*job, TallyOfLengths(2), TallyFormat::kCsv, "krotki.csv");
  EXPECT_EQ(job->DefectCount, 2);
  EXPECT_EQ(job->Defects[3].SourceRow, 7);  // pof_metric.csv's third defect
  EXPECT_TRUE(job->Defects[3].VendorCluster);
  EXPECT_EQ(job->Welds.size(), 1u);
}

// Defects are numbered from 1, and the table grows to hold every row; 2500 rows give Nr 2500 on
// source row 2502.
TEST(LoadTally, TheTableGrowsPastATextFilesThousandDefects) {
  Job job;
  LoadTallyBytes(job, TallyOfLengths(2500), TallyFormat::kCsv, "duzy.csv");
  ASSERT_EQ(job.DefectCount, 2500);
  EXPECT_GE(job.Defects.Size(), 2500);
  EXPECT_EQ(job.Defects[2500].Nr, 2500);
  EXPECT_EQ(job.Defects[2500].SourceRow, 2502);
  EXPECT_EQ(job.Defects[2500].Length, 2500);
  EXPECT_EQ(job.TitleLine2, "Wady odczytane z raportu: 2500");
}

TEST(LoadTally, ATextFileAfterATallyCarriesNothingOfIt) {
  auto job = PofJob();
  // A text data file: a title block, a diameter line, blank lines and one defect row, read from a
  // stream.
  std::istringstream text(
      "x\r\nTytul 1\r\nTytul 2\r\n\x9Crednica 508.0\r\n\r\n\r\n\r\n\r\n"
      "   1      81.5 z   3.5 45.0 20.0 2.1 8.7\r\n");
  LoadDataFile(*job, text);
  ASSERT_TRUE(job->DataLoaded);
  // Every tally-only field is reset: no welds, no joint SMYS or MAOP switches, source row 0, an
  // empty joint, zero joint values and no vendor cluster.
  EXPECT_EQ(job->SourceFormat, "txt");
  EXPECT_TRUE(job->Welds.empty());
  EXPECT_FALSE(job->UseJointSmys);
  EXPECT_FALSE(job->UseJointMaop);
  const TDefect& d = job->Defects[1];
  EXPECT_EQ(d.SourceRow, 0);
  EXPECT_EQ(d.Joint, "");
  EXPECT_EQ(d.JointSmys, 0);
  EXPECT_EQ(d.JointMaop, 0);
  EXPECT_FALSE(d.VendorCluster);
}

// Only the extension of the last path part counts, in any case: .csv and .xlsx do, .xls does not,
// a directory named with .csv does not, and a bare "csv" has no extension.
TEST(IsTallyFile, GoesByTheExtensionInAnyCase) {
  EXPECT_TRUE(IsTallyFile("/dane/raport.csv"));
  EXPECT_TRUE(IsTallyFile("RAPORT.XLSX"));
  EXPECT_TRUE(IsTallyFile("r.Csv"));
  EXPECT_FALSE(IsTallyFile("/dane/rura.txt"));
  EXPECT_FALSE(IsTallyFile("raport.xls"));
  EXPECT_FALSE(IsTallyFile("/dane.csv/raport"));
  EXPECT_FALSE(IsTallyFile("csv"));
}

// Each test gets a temporary directory named after the process id, so parallel runs do not meet,
// and TearDown removes it with all it holds.
class TallyFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("tally_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// 50 MB of random bytes, as a CSV and as an XLSX: one message naming the
// file, and no job.
TEST_F(TallyFiles, RandomBytesAreRefusedWithOneMessage) {
  // A fixed seed gives the same bytes on every run. Each 64-bit draw fills eight bytes, lowest
  // byte first, and 50 MiB is a multiple of 8, so i + k never passes the end.
  std::mt19937_64 random(20240610);
  std::string bytes(50u << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t word = random();
    for (std::size_t k = 0; k < 8; ++k)
      bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  for (const char* name : {"losowe.csv", "losowe.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    auto job = std::make_unique<Job>();
    try {
      LoadTallyFile(*job, path);
      ADD_FAILURE() << "random bytes loaded";
    } catch (const TallyError& e) {
      const std::string message = e.what();
      // rfind at 0 tests for a prefix: the message must start with the file path and hold no line
      // break.
      EXPECT_EQ(message.rfind("Plik " + path + " nie jest ", 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    EXPECT_FALSE(job->DataLoaded);
    EXPECT_EQ(job->DefectCount, 0);
  }
}

TEST_F(TallyFiles, RefusesWhatIsNoTallyFile) {
  Job job;
  const std::string missing = Path("brak.csv");
  // A missing file throws with the system's error text appended; a directory named .csv and a .txt
  // file are refused too, and the job is never marked loaded.
  EXPECT_STREQ(
      [&] {
        try {
          LoadTallyFile(job, missing);
        } catch (const TallyError& e) {
          return std::string(e.what());
        }
        return std::string();
      }()
          .c_str(),
      ("Nie można otworzyć pliku " + missing + ": No such file or directory.")
          .c_str());
  std::filesystem::create_directories(Path("katalog.csv"));
  EXPECT_THROW(LoadTallyFile(job, Path("katalog.csv")), TallyError);
  EXPECT_THROW(LoadTallyFile(job, Path("rura.txt")), TallyError);
  EXPECT_FALSE(job.DataLoaded);
}

}  // namespace
}  // namespace tubalis
