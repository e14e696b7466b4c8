// The batch command end to end: the real executable on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/codepage.h"
#include "compare/history.h"
#include "planning/calendar_date.h"
#include "row_name.h"
#include "run_files.h"
#include "synthetic_runs.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// What one command left: its exit status, or -1 when it did not exit normally, and the full text
// of its standard output and standard error.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary mode so the CRLF endings and the CP1250 bytes of the listings come back
// unchanged. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The warnings of a run on a tally that gives neither SMYS nor pressure,
// neither typed.
std::string AssumedWarnings(const std::string& data) {
  // Both warnings share this prefix, with the data path as the command printed it.
  const std::string warning =
      "tubalis-batch: ostrzeżenie: Plik " + data + ": raport nie podaje ";
  // The SMYS line comes before the MAOP line. Callers compare standard error exactly, so this
  // order is the order the command must write them in.
  return warning + "SMYS: przyjęto 360 MPa (--smys)\n" + warning +
         "ciśnienia operacyjnego: przyjęto MAOP równe ciśnieniu projektowemu "
         "(--maop)\n";
}

// Every test runs in its own empty folder under the temp directory, named by the process id and
// the test's name, and copies its inputs there. The outputs, written beside the data file, land in
// that folder too.
class BatchCommand : public testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name carries a slash.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Test names of parameterised suites hold '/'; replacing it keeps the folder a single path
    // component.
    std::replace(name.begin(), name.end(), '/', '-');
    // The pid separates test processes run at the same time; the test name separates tests within
    // one process.
    dir_ = fs::temp_directory_path() /
           ("tubalis-batch-" + std::to_string(::getpid()) + "-" + name);
    // Clears whatever an earlier process with the same pid and test name may have left, so every
    // test starts from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Removes the folder with all outputs, even after a failed expectation.
  void TearDown() override { fs::remove_all(dir_); }

  // copy_file without options throws if the target exists, so each name can be copied only once
  // per test.
  fs::path CopyExample(const std::string& name) {
    const fs::path target = dir_ / name;
    fs::copy_file(fs::path(TUBALIS_EXAMPLES) / "rura.txt", target);
    return target;
  }

  // A copy of `source` (a path) under `name` in the test's folder.
  fs::path CopyFile(const fs::path& source, const std::string& name) {
    const fs::path target = dir_ / name;
    fs::copy_file(source, target);
    return target;
  }

  // Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of the
  // statement, so the file is complete before the path is returned.
  fs::path WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path target = dir_ / name;
    std::ofstream(target, std::ios::binary) << bytes;
    return target;
  }

  // The command under a clean environment holding only `env`.
  RunResult Run(const std::string& args, const std::string& env = "LC_ALL=C") {
    return RunCommand("env -i " + env + " " + TUBALIS_BATCH + " " + args);
  }

  // The shell sends both streams to files in the test's folder, overwriting the previous
  // command's; the files are then read back whole.
  RunResult RunCommand(const std::string& command) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const int raw = std::system(
        (command + " >" + out.string() + " 2>" + err.string()).c_str());
    // On POSIX, std::system returns a wait status. WIFEXITED and WEXITSTATUS turn it into the exit
    // code, and a command ended by a signal gives -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
  }

  // The test's own folder; set in SetUp, removed in TearDown.
  fs::path dir_;
};

// The outputs are named from the data file's stem and written beside it: data.txt gives data.wyn,
// data.tab, data1.wmf and data2.wmf.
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
  // rfind(x, 0) == 0 is true only when the text starts with x; the summary begins with the path as
  // given.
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
  // The listings are in CP1250, so the expected Polish text is converted before it is searched
  // for.
  EXPECT_NE(wyn.find(Utf8ToCp1250(" [MPa]  ciśnienie operacyjne MAOP:  7.5 [MPa]")),
            std::string::npos);
  // 99.9 MPa is above the design pressure of 8.1 MPa, so the MAOP printed becomes 8.1. The design
  // pressure is printed with two decimals, the MAOP with one.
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
    // The inner scope closes the stream, so the file is complete on disk before the command reads
    // it.
    std::ofstream out(bad, std::ios::binary);
    out << "x\r\nt1\r\nt2\r\nsrednica 508\r\n5\r\n6\r\n7\r\n8\r\n"
           "  1  10,5 z 3.0 10 10 1 8\r\n";
  }
  // The order is bad file, missing file, good file, so the good one is processed only after two
  // failures.
  const RunResult r = Run(bad.string() + " " + (dir_ / "brak.txt").string() +
                          " " + good.string());
  // Status 1 when at least one file fails, even though another succeeds; 2 is kept for a refused
  // command line.
  EXPECT_EQ(r.status, 1);
  // The good file is still processed, after the two failures.
  EXPECT_TRUE(fs::exists(dir_ / "dobry.wyn"));
  // Standard output holds only the good file's summary; failures go to standard error.
  EXPECT_EQ(r.out.rfind(good.string() + ": ", 0), 0u) << r.out;
  // One line per failing file, naming it; nothing written for it.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_NE(r.err.find("tubalis-batch: " + bad.string() + ": "), std::string::npos);
  EXPECT_NE(r.err.find("brak.txt"), std::string::npos);
  // A file that fails while being read leaves neither its listing nor its chart.
  EXPECT_FALSE(fs::exists(dir_ / "zly.wyn"));
  EXPECT_FALSE(fs::exists(dir_ / "zly1.wmf"));
}

TEST_F(BatchCommand, ReportsAnUnwritableListingAndWritesNoChart) {
  const fs::path data = CopyExample("rura.txt");
  // A folder standing where the listing must go stops the writing even for
  // root, for whom permissions would not.
  fs::create_directory(dir_ / "rura.wyn");
  const RunResult r = Run(data.string());
  // The failure is reported with the listing's name and status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rura.wyn"), std::string::npos) << r.err;
  // The table and the charts are not written after the listing fails, so a failed file is not left
  // half written.
  EXPECT_FALSE(fs::exists(dir_ / "rura.tab"));
  EXPECT_FALSE(fs::exists(dir_ / "rura1.wmf"));
}

TEST_F(BatchCommand, ChartTextsFollowTheLocaleDecimalSeparator) {
  const fs::path data = CopyExample("rura.txt");
  // The chart texts are in CP1250 as well.
  const std::string projected = Utf8ToCp1250("ciśnienie projektowe: ");
  // Under a Polish LC_ALL the chart shows 8,1; under C it shows 8.1. Both runs overwrite the same
  // chart file.
  ASSERT_EQ(Run(data.string(), "LC_ALL=pl_PL.UTF-8").status, 0);
  EXPECT_NE(ReadAll(dir_ / "rura1.wmf").find(projected + "8,1[MPa]"), std::string::npos);
  ASSERT_EQ(Run(data.string(), "LC_ALL=C").status, 0);
  EXPECT_NE(ReadAll(dir_ / "rura1.wmf").find(projected + "8.1[MPa]"), std::string::npos);
  // The listings keep the point whatever the locale.
  EXPECT_NE(ReadAll(dir_ / "rura.wyn").find("8.10 [MPa]"), std::string::npos);
}

// LANG and LC_NUMERIC are set to Polish without LC_ALL. Standard output and the bytes of both
// listings must match the C run exactly.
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

// ldd lists the shared libraries the executable loads at start-up; none of their paths may contain
// "Qt".
TEST_F(BatchCommand, LinksNoQtLibrary) {
  const RunResult r = RunCommand(std::string("ldd ") + TUBALIS_BATCH);
  ASSERT_EQ(r.status, 0) << r.err;
  // Requiring libc.so guards the absence checks: an ldd that printed nothing would pass them
  // trivially.
  EXPECT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Qt"), std::string::npos) << r.out;
}

// libzip and libxlsxwriter, with libcrypto and the rest they pull in, are
// opened only by a run that reads an XLSX tally or writes a workbook; cairo
// only by a run that writes excavation sheets.
TEST_F(BatchCommand, LinksNeitherTheZipNorTheWorkbookLibrary) {
  // The same check for the libraries named in the comment above; the run opens them itself only
  // when needed.
  const RunResult r = RunCommand(std::string("ldd ") + TUBALIS_BATCH);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  // Each name is searched for as a substring of ldd's output, so versioned file names count too.
  for (const char* library : {"libzip", "libxlsxwriter", "libcrypto"}) {
    EXPECT_EQ(r.out.find(library), std::string::npos) << library << r.out;
  }
}

// Cairo and the libraries that come with it are not loaded at start-up either; only --dig-sheets
// needs them.
TEST_F(BatchCommand, LinksNoCairo) {
  const RunResult r = RunCommand(std::string("ldd ") + TUBALIS_BATCH);
  ASSERT_EQ(r.status, 0) << r.err;
  // No libc check here; the tests above already make sure ldd printed the library list.
  for (const char* library : {"libcairo", "libpixman", "libfontconfig"}) {
    EXPECT_EQ(r.out.find(library), std::string::npos) << library << r.out;
  }
}

// --version is answered even with a data file after it, and the file is not touched.
TEST_F(BatchCommand, AnswersHelpAndVersionWithoutTouchingAFile) {
  const fs::path data = CopyExample("rura.txt");
  const RunResult version = Run("--version " + data.string());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tubalis-batch ") + TUBALIS_VERSION + "\n");
  // Help under a Polish locale: status 0 and nothing on standard error.
  const RunResult help = Run("--help", "LC_ALL=pl_PL.UTF-8");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("--smys"), std::string::npos);
  EXPECT_NE(help.out.find("--maop"), std::string::npos);
  // Neither call wrote the listing, so neither read the data file.
  EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
}

// Vendor tallies: the report's own file, named by its extension in any case.
struct TallyRun {
  // The row's name for RowName.
  const char* name;
  const char* source;  // "EXAMPLES/..." or "DATA/..."
  const char* copy;    // the name it is given in the test's folder
  // The stem the outputs must take: the copy's name without its extension, whatever the
  // extension's case ("pof.CSV" gives "pof", "Tally.XLSX" gives "Tally").
  const char* stem;
  int defects;         // metal-loss and cluster rows, mill anomalies left out
};

// "EXAMPLES/x" and "DATA/x": x under the examples or the test data.
fs::path SourcePath(const std::string& source) {
  // Everything before the first '/' picks the root. Any prefix other than "EXAMPLES" falls to the
  // test data.
  const size_t slash = source.find('/');
  const std::string root = source.substr(0, slash) == "EXAMPLES"
                               ? TUBALIS_EXAMPLES
                               : TUBALIS_TEST_DATA;
  // The rest after the first '/' is joined to the root as a relative path.
  return fs::path(root) / source.substr(slash + 1);
}

// Each row gets the fixture's private folder and helpers as well as its TallyRun parameter.
class BatchCommandTally : public BatchCommand,
                          public testing::WithParamInterface<TallyRun> {};

TEST_P(BatchCommandTally, NamesTheOutputsFromTheStemAndKeepsTheInput) {
  const TallyRun& run = GetParam();
  // The copy's name can differ in case from the source, which tests extension matching in any
  // case.
  const fs::path data =
      CopyFile(SourcePath(run.source), run.copy);
  // The input is saved so the end of the test can check the command never wrote to its own data
  // file.
  const std::string input = ReadAll(data);
  const RunResult r = Run(data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Only what was assumed, where the report gives neither value.
  if (!r.err.empty()) {
    EXPECT_EQ(r.err, AssumedWarnings(data.string()));
  }
  const std::string stem = run.stem;
  for (const std::string& name :
       {stem + ".wyn", stem + ".tab", stem + "1.wmf", stem + "2.wmf"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(fs::file_size(dir_ / name), 0u);
  }
  // The command left its own input unchanged, byte for byte.
  EXPECT_EQ(ReadAll(data), input);
  const std::string count = std::to_string(run.defects);
  // The summary counts defects as "wad N (". For the example CSV, N is 11.
  EXPECT_EQ(r.out.rfind(data.string() + ": wad " + count + " (", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("zapisano " + stem + ".wyn, " + stem + ".tab, " + stem +
                       "1.wmf, " + stem + "2.wmf\n"),
            std::string::npos)
      << r.out;
  // The title lines: the report's name and how many defects were read.
  const std::string titles = std::string(run.copy) + "\r\n" +
                             "Wady odczytane z raportu: " + count + "\r\n";
  // Both the listing and the table begin with the report's file name and the count of defects
  // read, each ended by CRLF.
  EXPECT_EQ(ReadAll(dir_ / (stem + ".wyn")).rfind(titles, 0), 0u);
  EXPECT_EQ(ReadAll(dir_ / (stem + ".tab")).rfind(titles, 0), 0u);
}

// The rows mix CSV and XLSX, and lower- and upper-case extensions.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchCommandTally,
    testing::Values(
        TallyRun{"ExampleCsv", "EXAMPLES/raport.csv", "raport.csv", "raport", 11},
        TallyRun{"UsUnitsCsv", "DATA/tally/us_units.csv", "us_units.csv",
                 "us_units", 4},
        TallyRun{"MetricCsv", "DATA/tally/pof_metric.csv", "pof.CSV",
                 "pof", 5},
        TallyRun{"Xlsx", "DATA/tally/us_units.xlsx", "Tally.XLSX",
                 "Tally", 4}),
    test_support::RowName<TallyRun>);

// us_units.csv: SMYS 52 000 psi (358.5 MPa) on joints 10 and 20, 42 000 psi
// (289.6 MPa) on joint 30; the listings print the lowest, to whole MPa.
TEST_F(BatchCommand, TallyKeepsItsJointsSmysUnlessSmysIsTyped) {
  // The tally is copied under a shorter name, so the outputs are us.wyn and so on.
  const fs::path data = CopyFile(
      SourcePath("DATA/tally/us_units.csv"), "us.csv");
  const std::string smys = Utf8ToCp1250("granica plastyczności SMYS: ");
  ASSERT_EQ(Run(data.string()).status, 0);
  // The lowest joint SMYS is 289.6 MPa; printed to whole MPa, it gives 290.
  EXPECT_NE(ReadAll(dir_ / "us.wyn").find(smys + "290 [MPa]"), std::string::npos);
  // A typed SMYS replaces every joint's own value: 415 is printed.
  ASSERT_EQ(Run("--smys 415 " + data.string()).status, 0);
  EXPECT_NE(ReadAll(dir_ / "us.wyn").find(smys + "415 [MPa]"), std::string::npos);
  // A typed MAOP applies to every defect: 5 MPa lies below every joint's
  // design pressure.
  ASSERT_EQ(Run("--smys 415 --maop 5 " + data.string()).status, 0);
  // The typed MAOP is printed with one decimal: 5 becomes 5.0.
  EXPECT_NE(ReadAll(dir_ / "us.wyn").find("operacyjne MAOP:  5.0 [MPa]"),
            std::string::npos);
}

// A tally whose header has no OD column, so the run cannot find the pipe's diameter without
// --diameter.
constexpr char kNoDiameter[] =
    "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm]\r\n"
    "0.0,Girth Weld,8.0,,,\r\n"
    "10.0,Metal Loss,,20,100,50\r\n";

TEST_F(BatchCommand, TallyWithoutDiameterNeedsTheOption) {
  const fs::path data = WriteFile("bez.csv", kNoDiameter);
  const fs::path good = CopyExample("rura.txt");
  // The tally with no diameter comes before a good file; the good one is still processed.
  RunResult r = Run(data.string() + " " + good.string());
  EXPECT_EQ(r.status, 1);
  // One line: the program's prefix with the path, then the reader's message, which names the path
  // again and asks for the outside diameter in mm.
  EXPECT_EQ(r.err, "tubalis-batch: " + data.string() + ": Raport " +
                       data.string() +
                       " nie podaje średnicy rury (brak kolumny „OD” lub jej "
                       "wartości): podaj średnicę zewnętrzną w mm.\n");
  // Nothing is written for the refused tally; the example file's listing still appears.
  EXPECT_FALSE(fs::exists(dir_ / "bez.wyn"));
  EXPECT_TRUE(fs::exists(dir_ / "rura.wyn"));
  // With --diameter given with a comma, the same tally is accepted and the listing prints 406.4.
  r = Run("--diameter 406,4 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // The listing uses the point whatever separator the value was typed with.
  EXPECT_NE(ReadAll(dir_ / "bez.wyn").find("406.4"), std::string::npos);
}

TEST_F(BatchCommand, RefusesABadTallyNamingItsRowAndColumn) {
  // Rows count from the header as 1 and columns from 1: the bad "2x" lies in row 3 (the metal
  // loss), column 4 (depth).
  const fs::path data = WriteFile(
      "zly.csv",
      "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm],OD [mm]\r\n"
      "0.0,Girth Weld,8.0,,,,508\r\n"
      "10.0,Metal Loss,,2x,100,50,\r\n");
  // A refused tally gives status 1 and no summary line, and writes no output.
  const RunResult r = Run(data.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("tubalis-batch: " + data.string() + ": "),
            std::string::npos);
  // The message locates the bad cell by row and column, as traced above.
  EXPECT_NE(r.err.find("wiersz 3, kolumna 4"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "zly.wyn"));
  EXPECT_FALSE(fs::exists(dir_ / "zly1.wmf"));
}

// The plan's outputs: the workbook beside the data file under the stem's
// name, the JSON result with the plan's members.
TEST_F(BatchCommand, WritesTheWorkbookAndThePlanInTheJson) {
  // Asks for the workbook and the JSON file, with the "6t" interaction rule, a growth of 0.25 mm a
  // year and a date.
  const fs::path data = CopyExample("rura.txt");
  const RunResult r =
      Run("--xlsx --json --interaction 6t --growth 0.25 --date 2024-05-01 " +
          data.string());
  EXPECT_EQ(r.status, 0) << r.err;
  // The workbook takes the stem plus "-wyniki.xlsx", unlike the other outputs.
  EXPECT_GT(fs::file_size(dir_ / "rura-wyniki.xlsx"), 0u);
  // The JSON file takes the stem plus ".json".
  const std::string json = ReadAll(dir_ / "rura.json");
  // The JSON is searched as text, so these checks also fix the writer's layout: a colon followed
  // by one blank.
  EXPECT_NE(json.find("\"interaction\": \"6t\""), std::string::npos);
  EXPECT_NE(json.find("\"growth_mm_per_year\": 0.25"), std::string::npos);
  // With no previous run, the rate used for every defect is the typed --growth.
  EXPECT_NE(json.find("\"used_growth_mm_per_year\": 0.25"), std::string::npos);
}

TEST_F(BatchCommand, AnUnwritableWorkbookLeavesTheOtherOutputs) {
  const fs::path data = CopyExample("rura.txt");
  // A folder in the workbook's place makes that one output fail.
  fs::create_directory(dir_ / "rura-wyniki.xlsx");
  const RunResult r = Run("--xlsx --json " + data.string());
  // Status 1, and the error names the workbook.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rura-wyniki.xlsx"), std::string::npos) << r.err;
  // The listings, the charts and the JSON file are all still written; only the workbook fails.
  for (const char* name :
       {"rura.wyn", "rura.tab", "rura1.wmf", "rura2.wmf", "rura.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir_ / name));
  }
  // The folder is left as it was, neither removed nor replaced by a file.
  EXPECT_TRUE(fs::is_directory(dir_ / "rura-wyniki.xlsx"));
}

// A library the run opens itself, found without the functions it needs:
// that file fails with the library named, the other files of the call and
// the file's other outputs are made.
struct MissingLibrary {
  // The row's name for RowName.
  const char* name;
  // The file name the library copy is given, which is the name the run looks for when it opens the
  // library.
  const char* soname;
  const char* args;  // "TALLY" and "DATA": the tally and the text file
  const char* err;   // "DIR" stands for the test's folder
};

// Each row gets the fixture's folder and its MissingLibrary parameter.
class BatchCommandMissingLibrary
    : public BatchCommand,
      public testing::WithParamInterface<MissingLibrary> {};

TEST_P(BatchCommandMissingLibrary, FailsThatFileNamingTheLibrary) {
  const MissingLibrary& row = GetParam();
  // The copy goes into its own folder, which is put first on LD_LIBRARY_PATH below, so the run
  // finds this file instead of the real library.
  const fs::path libraries = dir_ / "biblioteki";
  fs::create_directory(libraries);
  fs::copy_file(TUBALIS_STAND_IN_LIBRARY, libraries / row.soname);
  // An XLSX tally: reading it needs the zip library.
  const fs::path tally = CopyFile(
      fs::path(TUBALIS_TEST_DATA) / "tally/us_units.xlsx", "raport.xlsx");
  // The text example is copied too, so "DATA" can point at it.
  CopyExample("rura.txt");
  std::string args = row.args;
  // Replaces the first "TALLY" and the first "DATA" in the row's arguments with the real paths.
  for (const auto& [mark, path] :
       {std::pair{"TALLY", tally}, std::pair{"DATA", dir_ / "rura.txt"}}) {
    if (const size_t at = args.find(mark); at != std::string::npos) {
      args.replace(at, std::string(mark).size(), path.string());
    }
  }
  std::string err = row.err;
  // The expected error can name the folder more than once, so every "DIR" is replaced.
  while (err.find("DIR") != std::string::npos) {
    err.replace(err.find("DIR"), 3, dir_.string());
  }

  // The dynamic loader looks in `libraries` before its default places, so the run opens the copy.
  const RunResult r =
      Run(args, "LC_ALL=C LD_LIBRARY_PATH=" + libraries.string());
  // Status 1: one file failed.
  EXPECT_EQ(r.status, 1);
  // The expected line names the library's soname and the function it lacks.
  EXPECT_EQ(r.err, err);
  // In every row the text file's four outputs still appear, even when that file's own workbook or
  // sheets fail.
  for (const char* name : {"rura.wyn", "rura.tab", "rura1.wmf", "rura2.wmf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir_ / name));
  }
  // The tally that could not be read leaves no listing.
  EXPECT_FALSE(fs::exists(dir_ / "raport.wyn"));
  // No workbook exists, whether or not --xlsx was asked for.
  EXPECT_FALSE(fs::exists(dir_ / "rura-wyniki.xlsx"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BatchCommandMissingLibrary,
    testing::Values(
        MissingLibrary{
            "Zip", TUBALIS_LIBZIP_SONAME, "TALLY DATA",
            "tubalis-batch: DIR/raport.xlsx: Nie można odczytać pliku "
            "DIR/raport.xlsx: biblioteka " TUBALIS_LIBZIP_SONAME
            " nie ma funkcji zip_open_from_source.\n"},
        MissingLibrary{
            "Workbook", TUBALIS_XLSXWRITER_SONAME, "--xlsx DATA",
            "tubalis-batch: DIR/rura.txt: Nie można zapisać skoroszytu "
            "„DIR/rura-wyniki.xlsx”: biblioteka " TUBALIS_XLSXWRITER_SONAME
            " nie ma funkcji workbook_new.\n"}),
    test_support::RowName<MissingLibrary>);

// The same check for cairo, which --dig-sheets opens for the PDF sheets.
INSTANTIATE_TEST_SUITE_P(
    DigSheets, BatchCommandMissingLibrary,
    testing::Values(MissingLibrary{
        "Cairo", TUBALIS_CAIRO_SONAME, "--dig-sheets DATA",
        "tubalis-batch: DIR/rura.txt: Nie można zapisać kart wykopów "
        "„DIR/rura-wykopy.pdf”: biblioteka " TUBALIS_CAIRO_SONAME
        " nie ma funkcji cairo_pdf_surface_create.\n"}),
    test_support::RowName<MissingLibrary>);

// One bad command line run through the real executable, and the whole of standard error expected.
struct BadArguments {
  const char* name;
  const char* args;  // "DATA" stands for the copied example
  const char* err;
};

// Each row gets the fixture's folder and its BadArguments parameter.
class BatchCommandRefuses : public BatchCommand,
                            public testing::WithParamInterface<BadArguments> {};

// Status 2 means the command line was refused before any file was read, which the absence of a
// listing confirms.
TEST_P(BatchCommandRefuses, WithStatus2BeforeReadingAnyFile) {
  const fs::path data = CopyExample("rura.txt");
  std::string args = GetParam().args;
  // Only the first "DATA" is replaced; every row holds at most one.
  if (const size_t at = args.find("DATA"); at != std::string::npos) {
    args.replace(at, 4, data.string());
  }
  // Under a Polish locale the refusals read the same as the in-process ones of the argument tests.
  const RunResult r = Run(args, "LC_ALL=pl_PL.UTF-8");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_FALSE(fs::exists(dir_ / "rura.wyn"));
}

// A diameter must be positive and plain decimal, so "20in" is refused. 2023 has no 29 February.
// The --interaction names are lower case, so "DNV" is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchCommandRefuses,
    testing::Values(
        BadArguments{"BadSmys", "--smys abc DATA",
                     "tubalis-batch: niepoprawna wartość --smys: 'abc'\n"},
        BadArguments{"NegativeMaop", "--maop -1 DATA",
                     "tubalis-batch: niepoprawna wartość --maop: '-1'\n"},
        BadArguments{"NoFile", "",
                     "tubalis-batch: nie podano pliku danych (zob. --help)\n"},
        BadArguments{"ZeroDiameter", "--diameter 0 DATA",
                     "tubalis-batch: niepoprawna wartość --diameter: '0'\n"},
        BadArguments{"BadDiameter", "--diameter=20in DATA",
                     "tubalis-batch: niepoprawna wartość --diameter: '20in'\n"},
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
    test_support::RowName<BadArguments>);

// The methods beside the assessment: --json, --smts, --explain.

TEST_F(BatchCommand, WithJsonAlsoWritesTheMethodsOfEveryDefect) {
  const fs::path data = CopyExample("rura.txt");
  // A plain run first, as the reference for the summary and the outputs.
  const RunResult plain = Run(data.string());
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without --json no JSON file is written.
  EXPECT_FALSE(fs::exists(dir_ / "rura.json"));
  const std::string wyn = ReadAll(dir_ / "rura.wyn");
  const std::string chart = ReadAll(dir_ / "rura1.wmf");
  const RunResult r = Run("--json " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary and the four files are what they are without --json.
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(ReadAll(dir_ / "rura.wyn"), wyn);
  EXPECT_EQ(ReadAll(dir_ / "rura1.wmf"), chart);
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "rura.json"));
  // The JSON names the data file by its file name only, without the folder.
  EXPECT_EQ(doc["file"], "rura.txt");
  // The example's SMYS 360 is grade L360: SMTS 460 from the grade table.
  EXPECT_EQ(doc["smys_mpa"], 360.0);
  // SMTS is taken from the grade table for SMYS 360.
  EXPECT_EQ(doc["smts_mpa"], 460.0);
  // One object per defect, as many as the summary counts.
  const std::string count = r.out.substr(r.out.find(": wad ") + 6);
  ASSERT_TRUE(doc["defects"].is_array());
  // The JSON has one entry per defect the summary counts.
  EXPECT_EQ(doc["defects"].size(),
            static_cast<size_t>(std::stoi(count.substr(0, count.find(' ')))));
  // Only the first defect is checked for the three method objects.
  for (const char* key : {"b31g", "modified_b31g", "dnv_rp_f101"}) {
    EXPECT_TRUE(doc["defects"][0]["methods"].contains(key)) << key;
  }
}

// A tally of two grades: the JSON file gives the lowest and highest SMYS,
// SMTS and MAOP applied.
TEST_F(BatchCommand, JsonFileGivesTheAppliedRanges) {
  const fs::path data = dir_ / "two_grades.csv";
  // Overwriting is asked for explicitly. The source is glued as string literals, so
  // TUBALIS_TEST_DATA must be a literal.
  fs::copy_file(TUBALIS_TEST_DATA "/tally/two_grades.csv", data,
                fs::copy_options::overwrite_existing);
  const RunResult r = Run("--json " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc =
      nlohmann::json::parse(ReadAll(dir_ / "two_grades.json"));
  // The lowest and highest values across the two grades are reported separately, as smys_mpa and
  // smys_mpa_max.
  EXPECT_EQ(doc["smys_mpa"], 414.0);
  EXPECT_EQ(doc["smys_mpa_max"], 448.0);
  EXPECT_EQ(doc["smts_mpa"], 520.0);
  EXPECT_EQ(doc["smts_mpa_max"], 535.0);
  // The two MAOP values are equal here, so the tally yields a single MAOP.
  EXPECT_EQ(doc["maop_mpa_max"], doc["maop_mpa"]);
}

TEST_F(BatchCommand, SmtsReachesTheJsonFile) {
  const fs::path data = CopyExample("rura.txt");
  // A typed SMTS with a comma reaches the JSON as 500.5.
  const RunResult r = Run("--json --smts 500,5 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "rura.json"));
  EXPECT_EQ(doc["smts_mpa"], 500.5);
  // An SMYS outside the grade table leaves SMTS unknown: DNV not computed.
  ASSERT_EQ(Run("--json --smys 300 " + data.string()).status, 0);
  const nlohmann::json unknown =
      nlohmann::json::parse(ReadAll(dir_ / "rura.json"));
  EXPECT_TRUE(unknown["smts_mpa"].is_null());
  const nlohmann::json& dnv = unknown["defects"][0]["methods"]["dnv_rp_f101"];
  EXPECT_TRUE(dnv["failure_pressure_mpa"].is_null());
  // The DNV failure pressure is null, with a note saying why.
  EXPECT_EQ(dnv["note"], "nie obliczono: nieznane SMTS");
}

TEST_F(BatchCommand, ExplainPrintsTheTrailAfterTheSummaryAndStillWrites) {
  const fs::path data = CopyExample("rura.txt");
  // The plain run's summary is the prefix the explained run must begin with.
  const RunResult plain = Run(data.string());
  ASSERT_EQ(plain.status, 0) << plain.err;
  // --explain counts defects from 1, so 2 picks the second defect; the Polish locale switches the
  // trail to decimal commas.
  const RunResult r = Run("--json --explain 2 " + data.string(),
                          "LC_ALL=pl_PL.UTF-8");
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary is unchanged, even under the Polish locale; the trail follows it.
  ASSERT_EQ(r.out.rfind(plain.out, 0), 0u) << r.out;
  const std::string trail = r.out.substr(plain.out.size());
  EXPECT_TRUE(fs::exists(dir_ / "rura.wyn"));
  // The trail's numbers are the JSON file's, rounded as the trail rounds
  // them, with the locale's comma.
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "rura.json"));
  // Index 1 is the second defect, the one --explain 2 picked.
  const nlohmann::json& defect = doc["defects"][1];
  // The trail names the defect by its own number and by its place in the data file.
  EXPECT_NE(trail.find("Wada nr " + std::to_string(defect["number"].get<int>()) +
                       " (2. wada pliku danych)"),
            std::string::npos)
      << trail;
  for (const char* key : {"b31g", "modified_b31g", "dnv_rp_f101"}) {
    SCOPED_TRACE(key);
    const nlohmann::json& method = defect["methods"][key];
    for (const char* value : {"failure_pressure_mpa", "safe_pressure_mpa"}) {
      // A method without a value here, such as DNV when SMTS is unknown, is skipped.
      if (method[value].is_null()) continue;
      char text[32];
      // The test process keeps the C locale, so "%.3f" writes a point, which is then swapped for a
      // comma. For example 12.3456 gives "12.346" and then "12,346".
      std::snprintf(text, sizeof text, "%.3f", method[value].get<double>());
      std::string comma = text;
      std::replace(comma.begin(), comma.end(), '.', ',');
      EXPECT_NE(trail.find(comma), std::string::npos) << value << " " << comma;
    }
  }
  // The trail names each method with the edition it follows.
  EXPECT_NE(trail.find("B31G (ASME B31G-1991)"), std::string::npos);
  EXPECT_NE(trail.find("DNV-RP-F101 (2010)\n"), std::string::npos);
}

TEST_F(BatchCommand, ExplainBeyondTheLastDefectIsAnErrorOfThatFile) {
  const fs::path data = CopyExample("rura.txt");
  // The example holds far fewer than 100000 defects.
  const RunResult r = Run("--explain 100000 " + data.string());
  // An index past the last defect fails that file with status 1; the command line itself was
  // accepted, so the status is not 2.
  EXPECT_EQ(r.status, 1);
  // The failing file prints no summary line.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("tubalis-batch: " + data.string() + ": "),
            std::string::npos)
      << r.err;
}

// --smts values are checked before any file. The message repeats the values with a comma under the
// Polish locale, e.g. 414,9 against 415.
INSTANTIATE_TEST_SUITE_P(
    MethodRows, BatchCommandRefuses,
    testing::Values(
        BadArguments{"SmtsNotANumber", "--json --smts x DATA",
                     "tubalis-batch: niepoprawna wartość --smts: 'x'\n"},
        BadArguments{"NegativeSmts", "--smts -460 DATA",
                     "tubalis-batch: niepoprawna wartość --smts: '-460'\n"},
        BadArguments{"SmtsBelowSmys", "--smys 415 --smts 414,9 DATA",
                     "tubalis-batch: SMTS z --smts (414,9 MPa) mniejsze niż "
                     "SMYS (415 MPa)\n"},
        BadArguments{"ExplainNotANumber", "--explain pierwsza DATA",
                     "tubalis-batch: niepoprawna wartość --explain: "
                     "'pierwsza'\n"}),
    test_support::RowName<BadArguments>);

// Comparison with the previous run: two tallies of one synthetic line.
class BatchComparison : public BatchCommand {
 protected:
  // A fixed seed gives the same pair of synthetic runs on every test run. Both tallies are written
  // with the same second argument, 508, to TallyCsvText.
  void WriteRuns() {
    SyntheticOptions options;
    options.seed = 11;
    options.joints = 200;
    pair_ = MakeSyntheticPair(options);
    WriteFile("stary.csv", TallyCsvText(pair_.previous, 508));
    WriteFile("nowy.csv", TallyCsvText(pair_.current, 508));
  }
  // Reads the current run's JSON file, named from the stem "nowy".
  nlohmann::json Json() const {
    return nlohmann::json::parse(ReadAll(dir_ / "nowy.json"));
  }
  // The pair is kept so tests can compare the results with the pair's `truth`.
  SyntheticPair pair_;
};

TEST_F(BatchComparison, MeasuredRatesGoIntoThePlanAndTheJson) {
  WriteRuns();
  // One previous run given with --years 6.
  const RunResult r =
      Run("--json --xlsx --previous " + (dir_ / "stary.csv").string() +
          " --years 6 " + (dir_ / "nowy.csv").string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the current file's assumed-value warnings appear; nothing is printed for reading the
  // previous run.
  EXPECT_EQ(r.err, AssumedWarnings((dir_ / "nowy.csv").string()));
  // The comparison line follows the summary on its own line, indented by two blanks, with the
  // years to two decimals.
  EXPECT_NE(r.out.find("\n  porównanie z stary.csv (lat 6.00): spoin "
                       "sparowanych "),
            std::string::npos)
      << r.out;

  const nlohmann::json json = Json();
  EXPECT_EQ(json["previous"]["file"], "stary.csv");
  // At least 151 of the line's welds are paired across the two runs.
  EXPECT_GT(json["previous"]["welds_matched"].get<int>(), 150);
  EXPECT_EQ(json["previous"]["years"], 6.0);
  const nlohmann::json& matches = json["matches"];
  // More than 85% of the true pairs are found: with 100 true pairs, 86 or more.
  ASSERT_GT(matches.size(), pair_.truth.size() * 85 / 100);
  // Indexed by the current run's row, so each defect can look up its match.
  std::map<int, nlohmann::json> match_of_row;
  for (const nlohmann::json& m : matches) {
    match_of_row[m["source_row"].get<int>()] = m;
    // Every match's confidence lies between 0.8 and 1.
    EXPECT_GE(m["confidence"].get<double>(), 0.8);
    EXPECT_LE(m["confidence"].get<double>(), 1.0);
  }
  size_t matched = 0;
  for (const nlohmann::json& d : json["defects"]) {
    const double used = d["used_growth_mm_per_year"].get<double>();
    // A defect without a partner keeps the default rate of 0.4 mm a year and has no measured rate.
    if (d["previous_row"].is_null()) {
      // No partner: the default rate --growth.
      EXPECT_TRUE(d["measured_growth_mm_per_year"].is_null());
      EXPECT_EQ(used, 0.4);
      EXPECT_EQ(d["growth_source"], "default");
      continue;
    }
    ++matched;
    // at() throws if a matched defect's row is missing from the matches, which fails the test.
    const nlohmann::json& m = match_of_row.at(d["source_row"].get<int>());
    EXPECT_EQ(d["previous_row"], m["previous_row"]);
    const double measured = d["measured_growth_mm_per_year"].get<double>();
    EXPECT_EQ(measured, m["growth_mm_per_year"].get<double>());
    // A matched defect at its measured rate, never below --min-growth.
    EXPECT_EQ(used, std::max(measured, 0.1));
    EXPECT_EQ(d["growth_source"], measured < 0.1 ? "minimum" : "measured");
  }
  // Each match is counted by exactly one defect, so the two totals agree.
  EXPECT_EQ(matched, matches.size());
  // Some anomalies of the previous run were not found again.
  EXPECT_FALSE(json["not_found_again"].empty());
  EXPECT_GT(fs::file_size(dir_ / "nowy-wyniki.xlsx"), 0u);
}

TEST_F(BatchComparison, APreviousRunThatFailsLeavesTheCurrentResults) {
  WriteRuns();
  // The previous run names a file that does not exist.
  const RunResult r =
      Run("--json --previous " + (dir_ / "brak.csv").string() +
          " --years 6 " + (dir_ / "nowy.csv").string());
  // The comparison's failure gives status 1, yet the current file is still assessed.
  EXPECT_EQ(r.status, 1);
  // The error names the current file first, then the previous run that could not be compared.
  EXPECT_NE(r.err.find("nowy.csv: porównanie z " + (dir_ / "brak.csv").string() +
                       " niewykonane: "),
            std::string::npos)
      << r.err;
  // Every output of the current run is still written, the JSON file included.
  for (const char* name :
       {"nowy.wyn", "nowy.tab", "nowy1.wmf", "nowy2.wmf", "nowy.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(dir_ / name));
  }
  const nlohmann::json json = Json();
  // The JSON keeps the previous-run block, with no weld count and with the error message.
  EXPECT_TRUE(json["previous"]["welds_matched"].is_null());
  EXPECT_NE(json["previous"]["error"].get<std::string>().find("brak.csv"),
            std::string::npos);
  EXPECT_TRUE(json["matches"].empty());
  // With no comparison, every defect uses the default rate of 0.4.
  for (const nlohmann::json& d : json["defects"]) {
    EXPECT_TRUE(d["previous_row"].is_null());
    EXPECT_EQ(d["used_growth_mm_per_year"], 0.4);
  }
}


// The sizing tolerance through the whole command.
TEST_F(BatchCommand, ToleranceFromTheTallyUnlessTyped) {
  // A copy in the test's folder, so the outputs land there too.
  const fs::path data =
      WriteFile("tolerancja.csv",
                ReadAll(fs::path(TUBALIS_TEST_DATA) / "tally/tolerancja.csv"));
  RunResult r = Run("--json " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json doc =
      nlohmann::json::parse(ReadAll(dir_ / "tolerancja.json"));
  EXPECT_EQ(doc["certainty"], 80.0);
  EXPECT_EQ(doc["target_poe"], 0.001);
  EXPECT_TRUE(doc["growth_sd_mm_per_year"].is_null());
  // The first defect takes its tolerance from the tally; the fourth, with none in the tally, takes
  // the default.
  EXPECT_EQ(doc["defects"][0]["tolerance_source"], "tally");
  // Compared exactly: the depth with its tolerance must be the double 2.56.
  EXPECT_EQ(doc["defects"][0]["depth_with_tolerance_mm"], 2.56);
  EXPECT_EQ(doc["defects"][3]["tolerance_source"], "default");
  // Typed values replace the tally's: the tolerance, the target probability (0,01) and the growth
  // spread (0,1).
  r = Run("--json --tolerance 5 --target-poe 0,01 --growth-sd 0,1 " +
          data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  doc = nlohmann::json::parse(ReadAll(dir_ / "tolerancja.json"));
  EXPECT_EQ(doc["target_poe"], 0.01);
  EXPECT_EQ(doc["growth_sd_mm_per_year"], 0.1);
  // The typed tolerance applies to every defect, each reported as 0.4 mm.
  for (const auto& defect : doc["defects"]) {
    EXPECT_EQ(defect["tolerance_source"], "option");
    EXPECT_EQ(defect["tolerance_mm"], 0.4);
  }
}

TEST_F(BatchCommand, AMillimetreToleranceNotBelowAWallFailsThatFile) {
  const fs::path data = CopyExample("rura.txt");
  // A 50 mm tolerance is not smaller than the wall of defect 1.
  const RunResult r = Run("--json --tolerance-mm 50 " + data.string());
  EXPECT_EQ(r.status, 1);
  // The file fails with status 1, and the message names the first defect whose wall is not thicker
  // than the tolerance.
  EXPECT_NE(r.err.find("tubalis-batch: " + data.string() + ": Tolerancja "
                       "głębokości 50 mm nie jest mniejsza niż grubość "
                       "ścianki wady nr 1"),
            std::string::npos)
      << r.err;
}

// Each refusal lists the allowed values or the range, e.g. --region-margin must be 0 or more
// metres.
INSTANTIATE_TEST_SUITE_P(
    FieldPlan, BatchCommandRefuses,
    testing::Values(
        BadArguments{"UnknownBasis", "--basis lowest2 DATA",
                     "tubalis-batch: niepoprawna wartość --basis: 'lowest2' "
                     "(dozwolone: lowest, b31g, modified_b31g, dnv_rp_f101, "
                     "dnv_rp_f101_a)\n"},
        BadArguments{"NegativeRegionMargin", "--region-margin -0.1 DATA",
                     "tubalis-batch: niepoprawna wartość --region-margin: "
                     "'-0.1' (liczba metrów nie mniejsza niż 0)\n"},
        BadArguments{"NegativeDigErf", "--dig-sheets --dig-erf -1 DATA",
                     "tubalis-batch: niepoprawna wartość --dig-erf: '-1' "
                     "(liczba nie mniejsza niż 0)\n"},
        BadArguments{"NegativeDigYears", "--dig-sheets --dig-years -5 DATA",
                     "tubalis-batch: niepoprawna wartość --dig-years: '-5' "
                     "(liczba lat nie mniejsza niż 0)\n"}),
    test_support::RowName<BadArguments>);

// The plan for the field on tests/data/tally/field_plan.csv: two composite
// wraps, a sleeve with no anomaly, an "End Recoat" without its start, two
// AGMs and a valve.
TEST_F(BatchCommand, FieldPlanGoesIntoTheJson) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  // The date fixes each plan line's repair-by date.
  const RunResult r = Run("--json --date 2026-05-01 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // The unmatched end: one warning naming its row.
  EXPECT_EQ(r.err, "tubalis-batch: ostrzeżenie: Plik " + data.string() +
                       ", wiersz 20: koniec obszaru „End Recoat” nie ma "
                       "początku; obszaru nie uwzględniono.\n");
  // The report gives SMYS and MAOP: nothing assumed.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  // Read back from the stem "pole", the name the tally was copied under.
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  // Without --basis the basis is "lowest"; the region margin defaults to 0.15 m.
  EXPECT_EQ(doc["basis"], "lowest");
  EXPECT_EQ(doc["region_margin_m"], 0.15);
  // SMYS and MAOP come from the report, so the assumed list is empty.
  EXPECT_EQ(doc["assumed"], nlohmann::json::array());
  // Defects are numbered from 1: the first and the sixth are repaired.
  EXPECT_EQ(doc["repaired"], nlohmann::json({1, 6}));
  ASSERT_EQ(doc["clusters"].size(), 1u);
  // The one cluster is numbered from 0 in "cluster" and groups defects 4 and 5.
  EXPECT_EQ(doc["clusters"][0]["members"], nlohmann::json({4, 5}));
  EXPECT_EQ(doc["clusters"][0]["basis_applied"], true);
  // The plan: the cluster and defects 2, 3 and 7, never 1 or 6.
  ASSERT_EQ(doc["plan"].size(), 4u);
  std::vector<int> planned;
  // Gathers every defect number the plan names, from cluster lines and single lines alike.
  for (const nlohmann::json& line : doc["plan"]) {
    for (const nlohmann::json& n : line["defects"]) planned.push_back(n);
    // A single defect's line repeats its defect's governing method, remaining life and that
    // method's ERF.
    if (line["cluster"].is_null()) {
      EXPECT_EQ(line["defects"].size(), 1u);
      // Defect numbers start at 1, array indices at 0, hence the minus one.
      const nlohmann::json& d = doc["defects"][line["defects"][0].get<int>() - 1];
      EXPECT_EQ(line["governing"], d["governing"]);
      EXPECT_EQ(line["remaining_life_years"], d["remaining_life_years"]);
      EXPECT_EQ(line["erf"], d["methods"][d["governing"].get<std::string>()]["erf"]);
    } else {
      EXPECT_EQ(line["cluster"], 0);
    }
    // Ten characters, the length of a date written as YYYY-MM-DD.
    EXPECT_EQ(line["repair_by"].get<std::string>().size(), 10u);
  }
  std::sort(planned.begin(), planned.end());
  // Sorted, the plan covers 2, 3, 4, 5 and 7; the repaired 1 and 6 never appear.
  EXPECT_EQ(planned, (std::vector<int>{2, 3, 4, 5, 7}));
  const nlohmann::json& first = doc["defects"][0];
  EXPECT_EQ(first["repaired"], true);
  EXPECT_EQ(first["basis_applied"], true);
  // The arithmetic of defect 1's position: the upstream weld at 12.0 plus 1.25 puts it at 13.25;
  // 13.25 plus 10.75 puts the downstream weld at 24.0.
  EXPECT_EQ(first["joint"], 20);
  EXPECT_EQ(first["upstream_weld_m"], 12.0);
  EXPECT_EQ(first["to_upstream_weld_m"], 1.25);
  EXPECT_EQ(first["to_downstream_weld_m"], 10.75);
  // The upstream marker at 5.0 lies 13.25 − 5.0 = 8.25 m away. The description joins the event and
  // the comment with ": ".
  EXPECT_EQ(first["marker_upstream"],
            nlohmann::json({{"position_m", 5.0},
                            {"distance_m", 8.25},
                            {"description", "AGM: AGM 1 - AT ROAD CROSSING"}}));
  EXPECT_EQ(first["marker_downstream"]["description"], "Valve: MLV 3");
  // The valve downstream is 11.75 m away, at 25.0.
  EXPECT_EQ(first["marker_downstream"]["distance_m"], 11.75);
  // The wrap from 13.0 to 14.0 covers 13.25.
  EXPECT_EQ(first["regions"],
            nlohmann::json::parse(R"([{"kind": "composite_wrap", "start_m": 13.0,
                                       "end_m": 14.0, "structural": true}])"));
  // Internal under the same wrap: in the plan, marked.
  EXPECT_EQ(doc["defects"][1]["repaired"], false);
  EXPECT_EQ(doc["defects"][1]["regions"].size(), 1u);
  // Defect 7 has no weld and no marker after it, so those fields are null.
  const nlohmann::json& last = doc["defects"][6];
  EXPECT_TRUE(last["to_downstream_weld_m"].is_null());
  EXPECT_TRUE(last["marker_downstream"].is_null());
  // The Polish letters of the vendor's text pass into the JSON unchanged.
  EXPECT_EQ(last["marker_upstream"]["description"],
            "Above Ground Marker: AGM 2 - LINE MARKER 7' DOWNSTREAM OF "
            "ŻABIA ŁĄKA");
  EXPECT_EQ(last["regions"], nlohmann::json::array());
}

TEST_F(BatchCommand, ANamedBasisGovernsAndIsWritten) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  // With a named basis, every defect is governed by that method, and the basis applies to each.
  const RunResult r = Run("--json --basis dnv_rp_f101 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  EXPECT_EQ(doc["basis"], "dnv_rp_f101");
  for (const nlohmann::json& d : doc["defects"]) {
    EXPECT_EQ(d["governing"], "dnv_rp_f101") << d["number"];
    EXPECT_EQ(d["basis_applied"], true);
  }
}

// The sizing tolerance under a named basis: the basis governs at the depth
// with tolerance too, and each plan line carries its years to the target.
TEST_F(BatchCommand, ToleranceFollowsTheBasisAndThePlanLines) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  const RunResult r = Run("--json --basis dnv_rp_f101 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  for (const nlohmann::json& d : doc["defects"]) {
    // Only where DNV applies at the depth with tolerance must it also govern there.
    if (d["methods"]["dnv_rp_f101"]["at_tolerance"]["applicable"] == true) {
      EXPECT_EQ(d["governing_at_tolerance"], "dnv_rp_f101") << d["number"];
    }
  }
  ASSERT_FALSE(doc["plan"].empty());
  // Every plan line carries its years to the target probability, copied from its defect or its
  // cluster.
  for (const nlohmann::json& line : doc["plan"]) {
    ASSERT_TRUE(line.contains("years_to_target_poe"));
    // A cluster line is looked up by its index from 0, a single line by its defect number from 1.
    const nlohmann::json& own =
        line["cluster"].is_null()
            ? doc["defects"][line["defects"][0].get<int>() - 1]
            : doc["clusters"][line["cluster"].get<int>()];
    EXPECT_EQ(line["years_to_target_poe"], own["years_to_target_poe"]);
  }
}

// A text data file has no welds, markers or regions; SMYS and MAOP not
// typed are listed as assumed.
TEST_F(BatchCommand, ATextFileHasNoFieldLocation) {
  // A text data file: no tally fields to locate defects by.
  const fs::path data = CopyExample("rura.txt");
  const RunResult r = Run("--json " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Unlike a tally, the text file assumes SMYS and MAOP without a warning; only the JSON lists
  // them.
  EXPECT_EQ(r.err, "");
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "rura.json"));
  // The order is SMYS, then MAOP.
  EXPECT_EQ(doc["assumed"], nlohmann::json({"smys_mpa", "maop_mpa"}));
  EXPECT_EQ(doc["repaired"], nlohmann::json::array());
  for (const nlohmann::json& d : doc["defects"]) {
    for (const char* key : {"upstream_weld_m", "to_upstream_weld_m",
                            "to_downstream_weld_m", "marker_upstream",
                            "marker_downstream"}) {
      EXPECT_TRUE(d[key].is_null()) << key;
    }
    EXPECT_EQ(d["repaired"], false);
  }
  // With both typed, nothing is assumed.
  ASSERT_EQ(Run("--json --smys 415 --maop 7 " + data.string()).status, 0);
  EXPECT_EQ(nlohmann::json::parse(ReadAll(dir_ / "rura.json"))["assumed"],
            nlohmann::json::array());
}

// examples/raport.csv gives neither SMYS nor an operating pressure: the
// run warns of what it took on standard error, once per file, and standard
// output keeps the summary alone for scripts.
TEST_F(BatchCommand, ATallyWithoutSmysOrPressureSaysWhatWasAssumed) {
  const fs::path data = CopyFile(SourcePath("EXAMPLES/raport.csv"), "r.csv");
  const RunResult r = Run("--json " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard output keeps one summary line; the warnings go to standard error.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(r.out.rfind(data.string() + ": wad ", 0), 0u) << r.out;
  EXPECT_EQ(r.err, AssumedWarnings(data.string()));
  const std::string warning = "tubalis-batch: ostrzeżenie: Plik " +
                              data.string() + ": raport nie podaje ";
  EXPECT_EQ(nlohmann::json::parse(ReadAll(dir_ / "r.json"))["assumed"],
            nlohmann::json({"smys_mpa", "maop_mpa"}));
  // With SMYS typed, only the MAOP warning remains.
  const RunResult typed = Run("--smys 358,5 " + data.string());
  EXPECT_EQ(typed.err, warning +
                           "ciśnienia operacyjnego: przyjęto MAOP równe "
                           "ciśnieniu projektowemu (--maop)\n");
  // With MAOP typed, only the SMYS warning remains.
  const RunResult other = Run("--maop 7 " + data.string());
  EXPECT_EQ(other.err, warning + "SMYS: przyjęto 360 MPa (--smys)\n");
  // With both typed, standard error is empty.
  EXPECT_EQ(Run("--smys 415 --maop 7 " + data.string()).err, "");
}

// A tolerance column without a unit: refused unless a tolerance is typed,
// which overrides it anyway; then left out with one warning. A previous
// run's such column is left out with one warning as well.
TEST_F(BatchCommand, AToleranceColumnWithoutUnitGivesWayToATypedTolerance) {
  // The ninth column, "Tolerance", has no unit in brackets, unlike every other column.
  const std::string header =
      "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],OD [mm],SMYS [MPa],"
      "MAOP [MPa],Tolerance\n";
  const std::string rows =
      "0.0,Girth Weld,8.0,,,508,360,7,\n"
      "10.0,Metal Loss,8.0,20,100,508,360,7,10\n"
      "12.0,Girth Weld,8.0,,,508,360,7,\n"
      "15.0,Metal Loss,8.0,30,80,508,360,7,10\n"
      "24.0,Girth Weld,8.0,,,508,360,7,\n";
  const fs::path data = WriteFile("bez.csv", header + rows);
  // Without a typed tolerance the tally is refused: status 1 and no summary.
  RunResult r = Run(data.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The error names the column by its number and header, and offers both ways out.
  EXPECT_NE(r.err.find("kolumna 9 („Tolerance”): brak jednostki; dopisz ją w "
                       "nagłówku w nawiasach kwadratowych: [%], [mm] lub "
                       "[in], albo podaj --tolerance.\n"),
            std::string::npos)
      << r.err;
  // The warning for a column left out locates it in row 1, the header.
  const std::string left_out = "tubalis-batch: ostrzeżenie: Plik " +
                               data.string() +
                               ", wiersz 1, kolumna 9 („Tolerance”): brak "
                               "jednostki";
  // A percentage and a millimetre tolerance are both accepted, whichever is typed.
  for (const char* typed : {"--tolerance 12", "--tolerance-mm 0,5"}) {
    SCOPED_TRACE(typed);
    r = Run(std::string(typed) + " --json " + data.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // Standard error starts with the warning and holds exactly one line.
    EXPECT_EQ(r.err.rfind(left_out, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }

  // The same report as the previous run of a file without the column.
  const fs::path current = WriteFile(
      "nowy.csv",
      "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],OD [mm],SMYS [MPa],"
      "MAOP [MPa]\n" +
          std::string("0.0,Girth Weld,8.0,,,508,360,7\n"
                      "10.0,Metal Loss,8.0,22,100,508,360,7\n"
                      "12.0,Girth Weld,8.0,,,508,360,7\n"
                      "15.0,Metal Loss,8.0,32,80,508,360,7\n"
                      "24.0,Girth Weld,8.0,,,508,360,7\n"));
  // The same report, now read as the previous run of a file without the column.
  r = Run("--previous " + data.string() + " --years 4 " + current.string());
  const std::string previous_left_out =
      "tubalis-batch: ostrzeżenie: Plik " + data.string() +
      ", wiersz 1, kolumna 9 („Tolerance”): brak jednostki";
  // The warning names the previous run's file and the header cell.
  EXPECT_EQ(r.err.rfind(previous_left_out, 0), 0u) << r.err;
  EXPECT_NE(r.err.find("(tolerancji poprzedniego przebiegu się nie używa)"),
            std::string::npos)
      << r.err;
  // Searching again from position 1 finds nothing, so the warning is printed once.
  EXPECT_EQ(r.err.find(previous_left_out, 1), std::string::npos) << r.err;
  // The current file still gives its two defects.
  EXPECT_EQ(r.out.rfind(current.string() + ": wad 2 ", 0), 0u) << r.out;
}

// The excavation sheets of tests/data/tally/field_plan.csv, read back as
// text by pdftotext and counted by pdfinfo (poppler-utils).
class BatchDigSheets : public BatchCommand {
 protected:
  // "-layout" keeps the columns of a page on one text line, and "-" sends the text to standard
  // output, which RunCommand captures.
  std::string PdfText(const fs::path& pdf) {
    const RunResult r =
        RunCommand("pdftotext -layout " + pdf.string() + " -");
    // EXPECT, not ASSERT, because this helper returns a value; a failure still shows and the text
    // comes back empty.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // A word of the text and its box (points, y down from the page's top).
  struct Word {
    // Box corners in points, from the left edge and from the top.
    double x_min, y_min, x_max, y_max;
    std::string text;
  };
  // Every page's words as pdftotext -bbox boxes them.
  std::vector<std::vector<Word>> PdfWords(const fs::path& pdf) {
    const RunResult r = RunCommand("pdftotext -bbox " + pdf.string() + " -");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<Word>> pages;
    // Reads the number after name=" in a tag: for xMin="36.000000", stod stops at the closing
    // quote and gives 36.
    const auto attribute = [](const std::string& tag, const std::string& name) {
      const size_t at = tag.find(name + "=\"");
      return std::stod(tag.substr(at + name.size() + 2));
    };
    // `at` moves to the end of each tag, so the next search begins after it.
    for (size_t at = 0; (at = r.out.find('<', at)) != std::string::npos;) {
      const size_t end = r.out.find('>', at);
      const std::string tag = r.out.substr(at, end - at + 1);
      at = end;
      // A page tag starts a new list of words; every word after it belongs to that page.
      if (tag.rfind("<page ", 0) == 0) pages.emplace_back();
      // Tags other than words, such as closing tags, are skipped.
      if (tag.rfind("<word ", 0) != 0) continue;
      // The word's text is whatever lies between the tag's '>' and "</word>", taken as written,
      // with no entities turned back into characters.
      const size_t close = r.out.find("</word>", end);
      pages.back().push_back({attribute(tag, "xMin"), attribute(tag, "yMin"),
                              attribute(tag, "xMax"), attribute(tag, "yMax"),
                              r.out.substr(end + 1, close - end - 1)});
    }
    return pages;
  }
  // Splits the text at form feeds: "a\fb\f" gives {"a", "b"}. A trailing form feed adds no empty
  // page, because the loop stops when `begin` reaches the end.
  static std::vector<std::string> Pages(const std::string& text) {
    // Pages end with a form feed.
    std::vector<std::string> pages;
    for (size_t begin = 0; begin < text.size();) {
      const size_t end = text.find('\f', begin);
      pages.push_back(text.substr(begin, end - begin));
      // No further form feed: the text after the last one was the last page.
      if (end == std::string::npos) break;
      begin = end + 1;
    }
    return pages;
  }
  // Reads the page count from pdfinfo's "Pages:" line; -1 when that line is missing. stoi skips
  // the blanks after the colon.
  int PdfPages(const fs::path& pdf) {
    const RunResult r = RunCommand("pdfinfo " + pdf.string());
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::stoi(r.out.substr(at + 6));
  }
};

TEST_F(BatchDigSheets, ListEveryExcavationThenOnePageEach) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  // Every plan entry: ERF of at least 0.
  const RunResult r =
      Run("--json --dig-sheets --dig-erf 0 --date 2026-05-01 " + data.string(),
          "LC_ALL=pl_PL.UTF-8");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path pdf = dir_ / "pole-wykopy.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  // The JSON names the PDF by its file name only.
  EXPECT_EQ(doc["dig_sheets"]["file"], "pole-wykopy.pdf");
  const nlohmann::json& entries = doc["dig_sheets"]["entries"];
  // Every plan line has an entry, since the threshold selects all of them.
  ASSERT_EQ(entries.size(), doc["plan"].size());
  // One list page and one page per excavation.
  EXPECT_EQ(PdfPages(pdf), 1 + static_cast<int>(entries.size()));
  const std::string text = PdfText(pdf);
  // Page 1 is the list.
  const std::vector<std::string> pages = Pages(text);
  ASSERT_GE(pages.size(), 1 + entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    SCOPED_TRACE("excavation " + std::to_string(k + 1));
    // Each entry is an index into "plan", pointing at the plan line it draws.
    const nlohmann::json& line = doc["plan"][entries[k].get<size_t>()];
    // The most upstream member locates a cluster: here the first.
    const nlohmann::json& lead =
        doc["defects"][line["defects"][0].get<int>() - 1];
    // to_string writes six decimals. They are cut to three after the point, which is then turned
    // into a comma: 1.25 gives "1.250000", then "1.250", then "1,250".
    std::string distance = std::to_string(lead["to_upstream_weld_m"].get<double>());
    distance = distance.substr(0, distance.find('.') + 4);
    std::replace(distance.begin(), distance.end(), '.', ',');
    // The sheet of entry k is on page k + 1, because page 0 is the list.
    const std::string& page = pages[k + 1];
    // The cluster numbered as in the workbook's sheet "klastry" (from 1).
    const std::string title =
        "Wykop " + std::to_string(k + 1) + " z " +
        std::to_string(entries.size()) +
        (line["cluster"].is_null()
             ? ": wada " + std::to_string(lead["number"].get<int>())
             : ": klaster " + std::to_string(line["cluster"].get<int>() + 1) +
                   ", wady " + std::to_string(line["defects"][0].get<int>()));
    // A single defect's title gives its number; a cluster's gives its number from 1 and the first
    // of its defects.
    EXPECT_NE(page.find(title), std::string::npos) << page;
    EXPECT_NE(page.find(distance), std::string::npos) << distance << page;
    // The same distance appears in the list on the first page.
    EXPECT_NE(pages[0].find(distance), std::string::npos) << distance;
    const std::string description =
        lead["marker_upstream"]["description"].get<std::string>();
    // The description's start; a long one is cut to its room.
    EXPECT_NE(page.find(description.substr(0, 30)), std::string::npos)
        << description << page;
  }
  // Polish letters survive: ą, ł, ż.
  for (const char* word : {"rozstrzygająca", "głębokość", "Najbliższy"}) {
    // Whole words with ą, ł and ż must come back from the PDF text.
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
  // The repaired defects are in no sheet.
  EXPECT_EQ(pages[0].find("\n    1 1 "), std::string::npos);
}

// At a low MAOP and no growth every ERF is below 1 and every life unlimited.
TEST_F(BatchDigSheets, AnEmptySelectionWritesOnePageSayingSo) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  // A MAOP of 3 MPa and no growth leave nothing to dig.
  const RunResult r =
      Run("--dig-sheets --maop 3 --growth 0 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path pdf = dir_ / "pole-wykopy.pdf";
  // The PDF is written anyway: one page saying there is nothing to dig.
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_NE(PdfText(pdf).find("brak wykopów"), std::string::npos);
}

// A marker's description is vendor text: markup stays text, control
// characters go, 10,000 characters are cut.
TEST_F(BatchDigSheets, DrawVendorTextPlainAndCut) {
  std::string csv = ReadAll(SourcePath("DATA/tally/field_plan.csv"));
  const std::string agm = "AGM 1 - AT ROAD CROSSING";
  // The field is quoted so the CSV keeps it as one field. It carries markup, two control
  // characters and 10000 'x'.
  csv.replace(csv.find(agm), agm.size(),
              "\"<b>AGM</b> \x01\x07" + std::string(10000, 'x') + "\"");
  const fs::path data = WriteFile("pole.csv", csv);
  const RunResult r = Run("--dig-sheets --dig-erf 0 " + data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = PdfText(dir_ / "pole-wykopy.pdf");
  // The markup is printed as literal text after the event name, followed by the x's.
  EXPECT_NE(text.find("AGM: <b>AGM</b> xxx"), std::string::npos) << text;
  // No run of 1000 x's survives, so the text was cut well short of 10000.
  EXPECT_EQ(text.find(std::string(1000, 'x')), std::string::npos);
  // The BEL character is dropped.
  EXPECT_EQ(text.find('\x07'), std::string::npos);
}

// A tally whose second joint, numbered "70.01" as some vendors do, holds
// 40 anomalies 30 mm apart at 3:00 and, after every second of them, one at
// 9:00: two interleaved clusters, of defects 1–2, 4–5, …, 58–59 (member k,
// from 0, is defect k + k / 2 + 1 on row k + k / 2 + 5) and of 3, 6, …, 60,
// so the first title needs two lines. Defect 61 lies alone by a marker
// whose description is too long for the list's column.
std::string FortyMemberTally() {
  // Report rows count the header as 1, then weld, marker and weld, so the first anomaly is row 5.
  // Member k=2 is defect 2 + 1 + 1 = 4, on row 2 + 1 + 5 = 8.
  std::string csv =
      "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [%],"
      "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,Pipe Diameter (O.D.) "
      "[mm],SMYS [MPa],MAOP [bar],Comments\n"
      "10,0.000,Girth Weld,8.0,,,,,,508,360,70,\n"
      ",5.000,AGM,,,,,,,,,,AGM 1 - ROAD CROSSING\n"
      "70.01,12.000,Girth Weld,8.0,,,,,,,,,\n";
  // Forty 3:00 anomalies, 30 mm apart, starting at 14.000 m.
  for (int k = 0; k < 40; ++k) {
    char row[96];
    // The offset in millimetres, split below into metres and a three-digit fraction.
    const int mm = 30 * k;
    // k = 35 gives mm = 1050, written "15.050". The depth cycles 40 to 59% (40 + k % 20) and the
    // clock 3:00 to 3:09 (k % 10).
    std::snprintf(row, sizeof row,
                  ",%d.%03d,Metal Loss,,%d,20,30,3:%02d,External,,,,\n",
                  14 + mm / 1000, mm % 1000, 40 + k % 20, k % 10);
    csv += row;
    // After each odd k, a 9:00 internal anomaly 15 mm further: k = 1 gives 14.045. That makes 20
    // such anomalies, numbered 3, 6, …, 60.
    if (k % 2 == 1) {
      std::snprintf(row, sizeof row,
                    ",%d.%03d,Metal Loss,,30,10,30,9:00,Internal,,,,\n",
                    14 + (mm + 15) / 1000, (mm + 15) % 1000);
      csv += row;
    }
  }
  // A weld at 24 m, then a marker at 30 m with a description too long for the list, defect 61 at
  // 31.25 m, and a last weld at 36 m.
  csv +=
      "30,24.000,Girth Weld,8.0,,,,,,,,,\n"
      ",30.000,Above Ground Marker,,,,,,,,,,AGM 2 - LINE MARKER SEVEN FEET "
      "DOWNSTREAM OF THE FENCE BY THE FOREST ROAD AT ŻABIA ŁĄKA FARM\n"
      ",31.250,Metal Loss,,60,120,40,5:02,External,,,,\n"
      "40,36.000,Girth Weld,8.0,,,,,,,,,\n";
  return csv;
}

// The cluster's every member stands on its sheet's pages with its report
// row and distance; its title wraps above the drawing; the list names the
// page each sheet starts on; no word of any page overlaps another or enters
// the 30 pt margin; every number has the decimal comma in the C locale
// too, the joint "70.01" as the vendor wrote it.
TEST_F(BatchDigSheets, AClusterOfFortyListsEveryMemberWithinTheMargins) {
  const fs::path data = WriteFile("pole.csv", FortyMemberTally());
  // An ERF threshold of 0 sheets every plan entry, so the three entries are the two clusters and
  // defect 61.
  const RunResult r = Run("--json --dig-sheets --dig-erf 0 --date 2026-05-01 " +
                          data.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path pdf = dir_ / "pole-wykopy.pdf";
  const nlohmann::json doc = nlohmann::json::parse(ReadAll(dir_ / "pole.json"));
  const nlohmann::json& entries = doc["dig_sheets"]["entries"];
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<std::string> pages = Pages(PdfText(pdf));
  const std::vector<std::vector<Word>> words = PdfWords(pdf);
  // The words must cover every page pdfinfo counts, one list of words per page.
  ASSERT_EQ(words.size(), static_cast<size_t>(PdfPages(pdf)));
  ASSERT_GE(pages.size(), words.size());

  // Where each sheet starts: its title, "Wykop k z 3: …".
  std::vector<size_t> first_pages;
  // A continuation title reads "Wykop k z 3 (ciąg dalszy)", without ": ", so only the page where
  // each sheet starts matches.
  for (size_t k = 1; k <= entries.size(); ++k) {
    const std::string title = "Wykop " + std::to_string(k) + " z 3: ";
    // The search starts at page 1, skipping the list.
    for (size_t p = 1; p < words.size(); ++p) {
      if (pages[p].find(title) != std::string::npos) first_pages.push_back(p);
    }
  }
  ASSERT_EQ(first_pages.size(), entries.size());
  // The list's last column, right-aligned at the margin, under "Strona".
  std::vector<std::string> listed;
  // On the A4 landscape page, 841.89 pt wide with a 30 pt margin, the right-aligned page column
  // ends past x = 800. Its heading is left out.
  for (const Word& w : words[0]) {
    if (w.x_max > 800 && w.text != "Strona") listed.push_back(w.text);
  }
  ASSERT_EQ(listed.size(), entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    // Page numbers printed in the list count from 1; `first_pages` counts from 0.
    EXPECT_EQ(listed[k], std::to_string(first_pages[k] + 1)) << k;
  }

  // The number of entries stands for "not found" until the 40-member line turns up.
  size_t cluster = entries.size();
  for (size_t k = 0; k < entries.size(); ++k) {
    const nlohmann::json& line = doc["plan"][entries[k].get<size_t>()];
    if (line["defects"].size() == 40) cluster = k;
  }
  ASSERT_LT(cluster, entries.size());
  const size_t first = first_pages[cluster];
  // The sheet runs up to the next sheet's first page, or to the end of the file when it is the
  // last.
  const size_t end = cluster + 1 < entries.size() ? first_pages[cluster + 1]
                                                  : words.size();
  // The JSON numbers clusters from 0; the title numbers them from 1.
  const int number =
      doc["plan"][entries[cluster].get<size_t>()]["cluster"].get<int>() + 1;
  // The title joins neighbouring defect numbers into ranges with an en dash.
  EXPECT_NE(pages[first].find("Wykop " + std::to_string(cluster + 1) +
                              " z 3: klaster " + std::to_string(number) +
                              ", wady 1–2, 4–5, 7–8,"),
            std::string::npos)
      << pages[first];
  // The report rows as ranges: members 0 and 1 lie on rows 5 and 6, members 2 and 3 on rows 8 and
  // 9 (k + k / 2 + 5).
  EXPECT_NE(pages[first].find("5–6, 8–9, 11–12,"), std::string::npos);
  // The title's last range and the last row stand on the first page, the
  // title above the drawing's heading.
  double drawing_top = 0;
  // The first box holding "58–59" is taken; the drawing's heading "Rura" gives the top of the
  // drawing.
  const Word* last_range = nullptr;
  for (const Word& w : words[first]) {
    if (w.text == "Rura") drawing_top = w.y_min;
    if (w.text == "58–59" && last_range == nullptr) last_range = &w;
  }
  ASSERT_NE(last_range, nullptr);
  // The title's last range ends above the drawing, so the wrapped title does not run into it.
  EXPECT_LT(last_range->y_max, drawing_top);
  // The last members, k = 38 and 39, lie on rows 38 + 19 + 5 = 62 and 63.
  EXPECT_NE(pages[first].find("62–63"), std::string::npos);
  // The 40-member cluster needs at least one continuation page.
  ASSERT_GE(end - first, 2u) << "continuation pages";
  for (size_t p = first + 1; p < end; ++p) {
    // Every continuation page of the sheet carries the continued title.
    EXPECT_NE(pages[p].find("Wykop " + std::to_string(cluster + 1) +
                            " z 3 (ciąg dalszy)"),
              std::string::npos)
        << pages[p];
  }
  // Each member's number, then its row and its distance on the same line.
  const auto right_of = [](const Word& a, const Word& b) {
    return std::abs(a.y_max - b.y_max) < 0.5 && b.x_min > a.x_max &&
           b.x_min - a.x_max < 60;
  };
  // For member k: its defect number, its report row and its distance. k = 35 gives defect 53, row
  // 57 and "15,050".
  for (int k = 0; k < 40; ++k) {
    const std::string nr = std::to_string(k + k / 2 + 1);
    const std::string row = std::to_string(k + k / 2 + 5);
    char distance[16];
    // The integer division 30 * k / 1000 gives whole metres, and the remainder the three-digit
    // fraction, written with a comma.
    std::snprintf(distance, sizeof distance, "%d,%03d", 14 + 30 * k / 1000,
                  30 * k % 1000);
    SCOPED_TRACE("member " + nr);
    bool found = false;
    // A member may stand on any page of its sheet, including the continuation pages.
    for (size_t p = first; p < end && !found; ++p) {
      for (const Word& a : words[p]) {
        if (a.text != nr) continue;
        for (const Word& b : words[p]) {
          if (b.text != row || !right_of(a, b)) continue;
          for (const Word& c : words[p]) {
            // Found when the number, the row and the distance stand in that order on one line,
            // each near the one before.
            found = found || (c.text == distance && right_of(b, c));
          }
        }
      }
    }
    EXPECT_TRUE(found);
  }

  for (size_t p = 0; p < words.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<Word>& page = words[p];
    for (size_t i = 0; i < page.size(); ++i) {
      const Word& a = page[i];
      // pdftotext writes six decimals: 30 may come back as 29.999999.
      EXPECT_TRUE(a.x_min > 29.99 && a.y_min > 29.99 &&
                  a.x_max < 841.89 - 29.99 && a.y_max < 595.28 - 29.99)
          << a.text << " " << a.x_min << " " << a.y_min << " " << a.x_max
          << " " << a.y_max;
      for (size_t j = i + 1; j < page.size(); ++j) {
        const Word& b = page[j];
        // Boxes that only touch, within 0.01 pt, do not count as overlapping.
        const bool overlap = a.x_min < b.x_max - 0.01 &&
                             b.x_min < a.x_max - 0.01 &&
                             a.y_min < b.y_max - 0.01 &&
                             b.y_min < a.y_max - 0.01;
        EXPECT_FALSE(overlap) << "„" << a.text << "” and „" << b.text << "” at "
                              << a.x_min << ", " << a.y_min;
      }
    }
  }

  // The marker's description, cut with "…" in its column of the list.
  EXPECT_NE(pages[0].find("AGM 2 - LINE MARKER"), std::string::npos);
  // The description's end is cut off the list, which shows "…" in its place.
  EXPECT_EQ(pages[0].find("ŁĄKA FARM"), std::string::npos);
  EXPECT_NE(pages[0].find("…"), std::string::npos);
  // No number with a decimal point: the vendor's joint number only.
  std::string all;
  // All pages joined, for the search for decimal points.
  for (const std::string& page : pages) all += page;
  EXPECT_NE(all.find("70.01"), std::string::npos);
  // Bounds-checked; the cast to unsigned char keeps isdigit defined for the bytes of UTF-8
  // letters.
  const auto digit = [&all](size_t at) {
    return at < all.size() && std::isdigit(static_cast<unsigned char>(all[at]));
  };
  // Visits every '.' in the text.
  for (size_t at = all.find('.'); at != std::string::npos;
       at = all.find('.', at + 1)) {
    // Only points with a digit on both sides count; `at < 2` also keeps the compare below from
    // starting before the text.
    if (at < 2 || !digit(at - 1) || !digit(at + 1)) continue;
    // Each such point must be the one in "70.01"; any other number would have to use the comma.
    EXPECT_EQ(all.compare(at - 2, 5, "70.01"), 0)
        << all.substr(at < 20 ? 0 : at - 20, 40);
  }
  // The clock position is printed as in the report.
  EXPECT_NE(all.find("5:02"), std::string::npos);
}

TEST_F(BatchDigSheets, ASheetThatCannotBeWrittenLeavesTheOtherOutputs) {
  const fs::path data =
      CopyFile(SourcePath("DATA/tally/field_plan.csv"), "pole.csv");
  // A folder in the PDF's place makes writing the sheets fail.
  fs::create_directory(dir_ / "pole-wykopy.pdf");
  const RunResult r = Run("--json --dig-sheets " + data.string());
  // Status 1 because the sheets failed.
  EXPECT_EQ(r.status, 1);
  // The warning of the tally and the one error line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_NE(r.err.find("tubalis-batch: " + data.string() +
                       ": Nie można zapisać kart wykopów „" +
                       (dir_ / "pole-wykopy.pdf").string() + "”: "),
            std::string::npos)
      << r.err;
  // The other outputs, the JSON file included, are all written.
  for (const char* name : {"pole.wyn", "pole.tab", "pole1.wmf", "pole2.wmf",
                           "pole.json"}) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // The expected value differs from the actual only when the extension is ".tmp", so any such
    // file left behind fails the check.
    EXPECT_EQ(entry.path().extension(), entry.path().extension() == ".tmp"
                                            ? ".none"
                                            : entry.path().extension().string());
  }
}

TEST_F(BatchComparison, ThreeRunsGiveAHistoryAndALinePerPair) {
  // 2007 and 2015: the synthetic pair; 2022: the 2015 run read again
  // 0.3 mm deeper, so that a defect found in all three has a least-squares
  // growth.
  WriteRuns();
  // A copy of the 2015 run, its anomalies read 0.3 mm deeper, serves as the 2022 run.
  InspectionRun newest = pair_.current;
  for (RunAnomaly& a : newest.anomalies) a.depth_mm += 0.3;
  WriteFile("2022.csv", TallyCsvText(newest, 508));
  // The runs are given newest first; the command sorts them by date.
  const RunResult r = Run(
      "--json --previous " + (dir_ / "nowy.csv").string() + "@2015-06-01" +
      " --previous " + (dir_ / "stary.csv").string() + "@2007-06-01" +
      " --date 2022-06-01 " + (dir_ / "2022.csv").string());
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the current file's assumed-value warnings appear.
  EXPECT_EQ(r.err, AssumedWarnings((dir_ / "2022.csv").string()));
  // One line per pair, oldest first.
  const size_t older = r.out.find("\n  porównanie stary.csv z nowy.csv (lat ");
  // The latest pair is reported as the single comparison: 2015-06-01 to 2022-06-01 is 7.00 years.
  const size_t newer = r.out.find("\n  porównanie z nowy.csv (lat 7.00): spoin ");
  ASSERT_NE(older, std::string::npos) << r.out;
  ASSERT_NE(newer, std::string::npos) << r.out;
  // The older pair comes first.
  EXPECT_LT(older, newer);

  const nlohmann::json json =
      nlohmann::json::parse(ReadAll(dir_ / "2022.json"));
  // The newest earlier run is the previous run.
  EXPECT_EQ(json["previous"]["file"], "nowy.csv");
  // The history holds the earlier runs, oldest first, each with its date.
  ASSERT_EQ(json["history"].size(), 2u);
  EXPECT_EQ(json["history"][0]["file"], "stary.csv");
  EXPECT_EQ(json["history"][0]["date"], "2007-06-01");
  EXPECT_EQ(json["history"][1]["file"], "nowy.csv");
  EXPECT_EQ(json["history"][1]["date"], "2015-06-01");
  EXPECT_GT(json["history"][0]["welds_matched"].get<int>(), 150);
  // One weld match is listed for each weld counted.
  EXPECT_EQ(json["history"][0]["weld_matches"].size(),
            json["history"][0]["welds_matched"].get<size_t>());
  // The newest history entry carries the same weld matches as the previous-run block.
  EXPECT_EQ(json["history"][1]["weld_matches"],
            json["previous"]["weld_matches"]);
  int least_squares = 0;
  for (const nlohmann::json& d : json["defects"]) {
    // Only defects found in all three runs have a least-squares fit.
    if (d["growth_fit"] != "least_squares") continue;
    ++least_squares;
    // One depth for each run, from the oldest to the current.
    ASSERT_EQ(d["depth_history"].size(), 3u);
    EXPECT_EQ(d["depth_history"][0]["file"], "stary.csv");
    EXPECT_EQ(d["depth_history"][2]["file"], "2022.csv");
    EXPECT_TRUE(d["growth_fit_sd_mm_per_year"].is_number());
    const CalendarDate now = CalendarDate::Parse("2022-06-01");
    // Times count in years before the current inspection: about −15 for 2007, about −7 for 2015, 0
    // now. The fit's slope is the measured rate.
    const DepthFit fit = FitDepthOverTime(
        {{-YearsBetween(CalendarDate::Parse("2007-06-01"), now),
          d["depth_history"][0]["depth_mm"].get<double>()},
         {-YearsBetween(CalendarDate::Parse("2015-06-01"), now),
          d["depth_history"][1]["depth_mm"].get<double>()},
         {0, d["depth_history"][2]["depth_mm"].get<double>()}});
    // Within 1e-9, so the command must fit the same three points in the same way.
    EXPECT_NEAR(d["measured_growth_mm_per_year"].get<double>(),
                fit.slope_mm_per_year, 1e-9);
    EXPECT_NEAR(d["growth_fit_sd_mm_per_year"].get<double>(),
                fit.sd_mm_per_year, 1e-9);
  }
  // More than 100 defects are found in all three runs.
  EXPECT_GT(least_squares, 100);
}

TEST_F(BatchComparison, OneEarlierRunGivesAHistoryOfOne) {
  WriteRuns();
  const RunResult r =
      Run("--json --previous " + (dir_ / "stary.csv").string() +
          " --years 6 " + (dir_ / "nowy.csv").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json json = Json();
  // One earlier run gives a history of one entry.
  ASSERT_EQ(json["history"].size(), 1u);
  // --years gives no date, so the history entry's date is null.
  EXPECT_TRUE(json["history"][0]["date"].is_null());
  for (const nlohmann::json& d : json["defects"]) {
    // Two runs never give a least-squares fit.
    EXPECT_NE(d["growth_fit"], "least_squares");
    if (d["previous_row"].is_null()) {
      // An unmatched defect has no fit at all.
      EXPECT_TRUE(d["growth_fit"].is_null());
    } else {
      EXPECT_EQ(d["growth_fit"], "two_runs");
      // A matched defect's depth history holds its two depths, one per run.
      EXPECT_EQ(d["depth_history"].size(), 2u);
    }
  }
}

}  // namespace
}  // namespace tubalis
