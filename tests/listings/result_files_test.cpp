/*
 * Checks the two text listings built from a Job and the writing of both to disk. WynListing lays
 * each defect out in fixed-width columns and TabListing as tab-separated fields, and both start
 * with the same six CRLF-ended header lines. Expected texts are compared byte for byte, so every
 * blank, decimal and line end counts. HeaderJob builds the header values and Add appends defects
 * one at a time. The WriteResultFiles tests each run in a fresh temporary folder and check which
 * listing exists after each kind of failure; they show that the wyn file is finished before the
 * tab file is opened, and that failures surface as IoError.
 */
#include "listings/result_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// Expected texts are Windows-1250 bytes: \xB3 ł, \xBF ż, \x9C ś, \xE6 ć,
// \xEA ę, \xB9 ą.
constexpr char kTitle1[] = "Gazoci\xB9g DN500 odcinek A";
constexpr char kTitle2[] = "Pomiar t\xB3okiem 2023";

// Only header fields are set and no defect is added, so the listings of this job are exactly
// kWynHeader and kTabHeader. For example, Diameter 508 prints as 508.0 and Smys 360 prints without
// decimals.
Job HeaderJob() {
  Job job;
  job.TitleLine1 = kTitle1;
  job.TitleLine2 = kTitle2;
  job.DiameterLabel = "\x9Crednica";
  job.Diameter = 508;
  job.Smys = 360;
  // 8.1 prints as "8.10" in the wyn header but as "8.1" in the tab header, so the two listings
  // format this one field differently.
  job.DesignPressure = 8.1;
  job.Maop = 7.0;
  job.DataLoaded = true;
  return job;
}

// One defect's values, in the order of the listing's ten columns; side is text and is copied as
// given, leading character included.
struct DefectValues {
  int nr;
  double position;
  const char* side;
  double clock, length, width, depth, wall, safe_pressure, reduction;
};

void Add(Job& job, const DefectValues& v) {
  // The pre-increment fills slots 1, 2, 3 and so on, and slot 0 is never written. After one Add,
  // DefectCount is 1 and the only defect sits at Defects[1].
  TDefect& d = job.Defects[++job.DefectCount];
  d.Nr = v.nr;
  d.Position = v.position;
  d.Side = v.side;
  d.Clock = v.clock;
  d.Length = v.length;
  d.Width = v.width;
  d.Depth = v.depth;
  d.Wall = v.wall;
  d.SafePressure = v.safe_pressure;
  d.Reduction = v.reduction;
}

// Two title lines, the diameter and SMYS line, the pressure line, the column names and the units,
// each ended by CRLF. DefectLines skips exactly these six.
const std::string kWynHeader =
    std::string(kTitle1) + "\r\n" + kTitle2 + "\r\n" +
    "\x9Crednica 508.0 [mm]  granica plastyczno\x9C"
    "ci SMYS: 360 [MPa]\r\n"
    "ci\x9Cnienie projektowe:  8.10 [MPa]  ci\x9Cnienie operacyjne MAOP:  7.0"
    " [MPa]\r\n"
    "nr   po\xB3o\xBF"
    "enie   z/w   godz.d\xB3ugo\x9C\xE6 szerok. g\xB3\xEA"
    "bok. \x9C"
    "cianka p bezp red.\r\n"
    " [-]     [m]    -     [mm]  [mm]  [mm]  [mm]  [MPa]  [-]\r\n";

// The same first four lines as the wyn header except that the design pressure has one decimal; the
// names and units are separated by tabs rather than padded.
const std::string kTabHeader =
    std::string(kTitle1) + "\r\n" + kTitle2 + "\r\n" +
    "\x9Crednica 508.0 [mm]  granica plastyczno\x9C"
    "ci SMYS: 360 [MPa]\r\n"
    "ci\x9Cnienie projektowe:  8.1 [MPa]  ci\x9Cnienie operacyjne MAOP:  7.0"
    " [MPa]\r\n"
    "nr\tpo\xB3o\xBF"
    "enie\tz/w\tgodz.\td\xB3ugo\x9C\xE6\tszeroko\x9C\xE6\t"
    "g\xB3\xEA"
    "boko\x9C\xE6\t\x9C"
    "cianka\tp bezp\tredukcja\r\n"
    "[-]\t[m]\t \t-\t[mm]\t[mm]\t[mm]\t[mm]\t[MPa]\t[-]\r\n";

// The lines of `text` after the six header lines.
std::string DefectLines(const std::string& text) {
  size_t at = 0;
  // Each find returns the start of a CRLF, and +2 steps past it. After six rounds, at points to
  // the first byte of the first defect line, or to the end when there are no defects.
  for (int line = 0; line < 6; ++line) at = text.find("\r\n", at) + 2;
  return text.substr(at);
}

TEST(WynListing, JobWithoutDefectsHasSixHeaderLines) {
  const Job job = HeaderJob();
  EXPECT_EQ(WynListing(job), kWynHeader);
  EXPECT_EQ(TabListing(job), kTabHeader);
}

// The fifth line (column names) must be 71 bytes and the sixth (units) 56, counting each
// Windows-1250 letter as one byte.
TEST(WynListing, ColumnNameAndUnitLinesHaveFixedLengths) {
  const std::string text = WynListing(HeaderJob());
  size_t at = 0;
  for (int line = 0; line < 4; ++line) at = text.find("\r\n", at) + 2;
  const size_t names_end = text.find("\r\n", at);
  EXPECT_EQ(names_end - at, 71u);
  const size_t units_end = text.find("\r\n", names_end + 2);
  EXPECT_EQ(units_end - (names_end + 2), 56u);
}

using test_support::PrintTo;
using test_support::RowName;

// One defect and its expected line in each listing, named for the test's parameter name.
struct LineCase {
  const char* name;
  DefectValues defect;
  const char* wyn;
  const char* tab;
};

// Reductions of 1.0, and of the double just above 0.999, print as a dash ("-" in wyn, "  -" in
// tab), while 0.999 itself and 0 print as numbers. The wide case shows exact halves rounding up
// (11.25 → 11.3, 10.25 → 10.3, 10.125 → 10.13, 123456.0625 → 123456.063). It also shows that a
// value wider than its column pushes the rest of the line right with no blank, as in
// "11.31234567.3".
const LineCase kLineCases[] = {
    {"ExampleDefect",
     {7, 81.5, " z", 3.5, 150, 40, 4, 8, 6.99, 0.998},
     "  7      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.998\r\n",
     "7\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t0.998\r\n"},
    {"NoReduction",
     {7, 81.5, " z", 3.5, 150, 40, 4, 8, 7.0, 1.0},
     "  7      81.500 z    3.5   150.0   40.0  4.0  8.0  7.00  -\r\n",
     "7\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t7.00\t  -\r\n"},
    {"ReductionExactly0_999IsANumber",
     {7, 81.5, " z", 3.5, 150, 40, 4, 8, 6.993, 0.999},
     "  7      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.999\r\n",
     "7\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t0.999\r\n"},
    {"NextDoubleAbove0_999",
     {7, 81.5, " z", 3.5, 150, 40, 4, 8, 6.993, 0x1.ff7ced916872cp-1},
     "  7      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  -\r\n",
     "7\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t  -\r\n"},
    {"DeepDefect",
     {7, 81.5, " z", 3.5, 150, 40, 7, 8, 0, 0},
     "  7      81.500 z    3.5   150.0   40.0  7.0  8.0  0.00  0.000\r\n",
     "7\t81.500\t z\t3.5\t150.0\t40.0\t7.0\t8.0\t0.00\t0.000\r\n"},
    {"NumberAbove999WidensTheLine",
     {1000, 81.5, " z", 3.5, 150, 40, 4, 8, 6.99, 0.998},
     "1000      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.998\r\n",
     "1000\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t0.998\r\n"},
    {"TabSeparatorAndWideValues",
     {-12, 123456.0625, "\tw", 11.25, 1234567.25, 1200, 10.25, 12.7, 10.125,
      0.5},
     "-12  123456.063\tw   11.31234567.3 1200.0 10.3 12.7 10.13  0.500\r\n",
     "-12\t123456.063\t\tw\t11.3\t1234567.3\t1200.0\t10.3\t12.7\t10.13\t0.500"
     "\r\n"},
    {"EmptySide",
     {0, 0, "", 0, 0, 0, 0, 0, 0, 0},
     "  0       0.000    0.0     0.0    0.0  0.0  0.0  0.00  0.000\r\n",
     "0\t0.000\t\t0.0\t0.0\t0.0\t0.0\t0.0\t0.00\t0.000\r\n"},
};

// Runs each kLineCases entry through both tests below.
class DefectLine : public testing::TestWithParam<LineCase> {};

TEST_P(DefectLine, WynFollowsColumnWidths) {
  Job job = HeaderJob();
  Add(job, GetParam().defect);
  // Builds the header plus one defect and compares only the text after the six header lines.
  EXPECT_EQ(DefectLines(WynListing(job)), GetParam().wyn);
}

TEST_P(DefectLine, TabHasTenFieldsWithoutBlanks) {
  Job job = HeaderJob();
  Add(job, GetParam().defect);
  EXPECT_EQ(DefectLines(TabListing(job)), GetParam().tab);
}

// RowName gives each instance its case's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Listings, DefectLine, testing::ValuesIn(kLineCases),
                         RowName<LineCase>);

// Values carry full precision so the listings' rounding shows: 6.9877… → 6.99 and 0.99824… →
// 0.998. The third defect's reduction of 1.0 gives the dash. Numbers 1, 12 and 130 show right
// alignment in the wyn number column.
Job ThreeDefectJob() {
  Job job = HeaderJob();
  Add(job, {1, 81.5, " z", 3.5, 150, 40, 4, 8, 6.9877278641034675,
            0.9982468377290667});
  Add(job, {12, 1234.0625, " w", 11.25, 600, 120.5, 4, 8, 4.490078740157481,
            0.6414398200224972});
  Add(job, {130, 2500, " z", 0, 40, 10, 0.5, 12.7, 7.0, 1.0});
  return job;
}

const std::string kThreeDefectWyn =
    kWynHeader +
    "  1      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.998\r\n"
    " 12    1234.063 w   11.3   600.0  120.5  4.0  8.0  4.49  0.641\r\n"
    "130    2500.000 z    0.0    40.0   10.0  0.5 12.7  7.00  -\r\n";

const std::string kThreeDefectTab =
    kTabHeader +
    "1\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t0.998\r\n"
    "12\t1234.063\t w\t11.3\t600.0\t120.5\t4.0\t8.0\t4.49\t0.641\r\n"
    "130\t2500.000\t z\t0.0\t40.0\t10.0\t0.5\t12.7\t7.00\t  -\r\n";

TEST(WynListing, WholeFileOfThreeDefects) {
  EXPECT_EQ(WynListing(ThreeDefectJob()), kThreeDefectWyn);
}

TEST(TabListing, WholeFileOfThreeDefects) {
  EXPECT_EQ(TabListing(ThreeDefectJob()), kThreeDefectTab);
}

TEST(WynListing, SlotsBeyondDefectCountAreNotWritten) {
  Job job = ThreeDefectJob();
  // Slots 2 and 3 still hold defects, so this shows the listing stops at DefectCount rather than
  // at the first empty slot.
  job.DefectCount = 1;
  EXPECT_EQ(
      DefectLines(WynListing(job)),
      "  1      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.998\r\n");
}

// Each test gets its own folder from mkdtemp, and TearDown removes it even after a test has taken
// its write permission away.
class WriteResultFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "tubalis-listings-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer; on success
    // the buffer holds the created folder's name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives write permission back first, since remove_all could not delete entries in a read-only
    // folder. Errors are swallowed so TearDown never throws.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the CRLF pairs as written, so the text can be compared with the expected
    // listings unchanged.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs WriteResultFiles, expecting IoError; returns its message.
  static std::string FailureOf(const Job& job) {
    try {
      WriteResultFiles(job);
    } catch (const IoError& e) {
      return e.what();
    }
    // Reached only when nothing was thrown; the empty message then also fails every find the
    // caller makes.
    ADD_FAILURE() << "no IoError";
    return "";
  }

  fs::path dir_;
};

TEST_F(WriteResultFilesTest, WritesBothListingsNextToTheDataFile) {
  Job job = ThreeDefectJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  WriteResultFiles(job);
  EXPECT_EQ(Read(dir_ / "rura.wyn"), kThreeDefectWyn);
  EXPECT_EQ(Read(dir_ / "rura.tab"), kThreeDefectTab);
  // The data file name in the job is left unchanged by writing.
  EXPECT_EQ(job.DataFileName, (dir_ / "rura.txt").string());
}

TEST_F(WriteResultFilesTest, ReplacesLastThreeCharactersWhateverTheyAre) {
  Job job = ThreeDefectJob();
  job.DataFileName = (dir_ / "pomiar.dane").string();
  WriteResultFiles(job);
  // The last three characters "ane" give way to the extension, so "pomiar.dane" becomes
  // "pomiar.dwyn" rather than "pomiar.wyn".
  EXPECT_EQ(Read(dir_ / "pomiar.dwyn"), kThreeDefectWyn);
  EXPECT_EQ(Read(dir_ / "pomiar.dtab"), kThreeDefectTab);
}

TEST_F(WriteResultFilesTest, OverwritesLongerEarlierListings) {
  {
    // Both files start at 5000 bytes; the exact equality below shows each is truncated, not partly
    // overwritten.
    std::ofstream(dir_ / "rura.wyn") << std::string(5000, 'x');
    std::ofstream(dir_ / "rura.tab") << std::string(5000, 'x');
  }
  Job job = HeaderJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  WriteResultFiles(job);
  EXPECT_EQ(Read(dir_ / "rura.wyn"), kWynHeader);
  EXPECT_EQ(Read(dir_ / "rura.tab"), kTabHeader);
}

TEST_F(WriteResultFilesTest, UncreatableWynStopsBeforeTab) {
  // A folder in the way of the `wyn` file cannot be opened for writing,
  // also for root.
  fs::create_directory(dir_ / "rura.wyn");
  Job job = ThreeDefectJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  const std::string message = FailureOf(job);
  EXPECT_NE(message.find((dir_ / "rura.wyn").string()), std::string::npos)
      << message;
  EXPECT_NE(message.find("Nie można utworzyć"), std::string::npos) << message;
  // No tab file appears, so a failure on the wyn file ends the call before the tab file is opened.
  EXPECT_FALSE(fs::exists(dir_ / "rura.tab"));
}

TEST_F(WriteResultFilesTest, UncreatableTabKeepsFinishedWyn) {
  fs::create_directory(dir_ / "rura.tab");
  Job job = ThreeDefectJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  const std::string message = FailureOf(job);
  EXPECT_NE(message.find((dir_ / "rura.tab").string()), std::string::npos)
      << message;
  // The wyn written before the failure stays complete on disk.
  EXPECT_EQ(Read(dir_ / "rura.wyn"), kThreeDefectWyn);
}

TEST_F(WriteResultFilesTest, NeverOverwritesTheDataFile) {
  // Data files named like a listing would give their own name back.
  for (const char* name : {"a.wyn", "b.tab"}) {
    SCOPED_TRACE(name);
    const fs::path data = dir_ / name;
    // For a.wyn the wyn name equals the data file, and for b.tab the tab name does. Each call must
    // throw with the data path in its message and leave the data bytes intact.
    std::ofstream(data, std::ios::binary) << "dane inspekcji";
    Job job = ThreeDefectJob();
    job.DataFileName = data.string();
    const std::string message = FailureOf(job);
    EXPECT_NE(message.find(data.string()), std::string::npos) << message;
    EXPECT_EQ(Read(data), "dane inspekcji");
  }
  // a.wyn as data: nothing written at all; b.tab: the wyn is complete.
  EXPECT_FALSE(fs::exists(dir_ / "a.tab"));
  EXPECT_EQ(Read(dir_ / "b.wyn"), kThreeDefectWyn);
}

TEST_F(WriteResultFilesTest, MissingFolderFails) {
  Job job = HeaderJob();
  job.DataFileName = (dir_ / "brak" / "rura.txt").string();
  const std::string message = FailureOf(job);
  // The system's own error text appears in the message, and the missing folder is not created.
  EXPECT_NE(message.find("No such file or directory"), std::string::npos)
      << message;
  EXPECT_FALSE(fs::exists(dir_ / "brak"));
}

TEST_F(WriteResultFilesTest, ReadOnlyFolderLeavesNoListing) {
  if (::geteuid() == 0) {
    // Root can write to a folder without write permission, so this check would not hold.
    GTEST_SKIP() << "permissions do not stop root from writing";
  }
  // Only read and search are left, so creating either listing fails.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  Job job = HeaderJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  const std::string message = FailureOf(job);
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
  EXPECT_FALSE(fs::exists(dir_ / "rura.tab"));
}

TEST_F(WriteResultFilesTest, FullDeviceFailsOnWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A `wyn` name that links to /dev/full opens, and every write to it
  // fails for want of space.
  fs::create_symlink("/dev/full", dir_ / "rura.wyn");
  Job job = ThreeDefectJob();
  job.DataFileName = (dir_ / "rura.txt").string();
  const std::string message = FailureOf(job);
  EXPECT_NE(message.find("Błąd zapisu"), std::string::npos) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos)
      << message;
  EXPECT_FALSE(fs::exists(dir_ / "rura.tab"));
}

}  // namespace
}  // namespace tubalis
