// Replays the tally fuzzers' seed corpus: every file loads or fails with
// TallyError, and a failure leaves the job not loaded with its defect count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tally_testing.h"

namespace tubalis {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The parts seeds hold a worksheet and, behind a line "--", its shared
// strings; they are wrapped in a sound workbook as the fuzzer does.
std::string WrapParts(const std::string& input) {
  const std::size_t split = input.find("\n--\n");
  auto parts = testing::WorkbookParts({{"S", ""}}, "x");
  parts["xl/worksheets/sheet1.xml"] = input.substr(0, split);
  parts["xl/sharedStrings.xml"] =
      split == std::string::npos ? "" : input.substr(split + 4);
  return testing::ZipArchive(parts);
}

void Replay(const std::string& folder, TallyFormat format, bool wrap) {
  const fs::path corpus =
      fs::path(TUBALIS_TEST_DATA) / ".." / "fuzz" / "tally_corpus" / folder;
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const std::string raw = ReadBytes(entry.path());
    const std::string bytes = wrap ? WrapParts(raw) : raw;
    auto job = std::make_unique<Job>();
    job->DefectCount = 7;
    try {
      LoadTallyBytes(*job, bytes, format, entry.path().filename().string(),
                     TallyOptions{508.0});
      EXPECT_TRUE(job->DataLoaded);
      EXPECT_GT(job->DefectCount, 0);
    } catch (const TallyError& e) {
      EXPECT_FALSE(job->DataLoaded);
      EXPECT_EQ(job->DefectCount, 7);
      EXPECT_EQ(entry.path().filename().string().rfind("bad_", 0), 0u)
          << e.what();
    }
  }
  EXPECT_GT(files, 0);
}

TEST(TallyCorpus, CsvSeedsLoadOrFailWithTallyError) {
  Replay("csv", TallyFormat::kCsv, false);
}
TEST(TallyCorpus, XlsxSeedsLoadOrFailWithTallyError) {
  Replay("xlsx", TallyFormat::kXlsx, false);
}
TEST(TallyCorpus, PartsSeedsLoadOrFailWithTallyError) {
  Replay("parts", TallyFormat::kXlsx, true);
}

}  // namespace
}  // namespace tubalis
