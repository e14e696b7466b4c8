// Replays the fuzzer's seed corpus: every file either loads or fails with
// DataFileError; any other exception, or a crash, is a fault of the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/error.h"
#include "job/data_file.h"

namespace tubalis {
namespace {

TEST(ReaderCorpus, EveryFileLoadsOrFailsWithDataFileError) {
  const std::filesystem::path corpus =
      std::filesystem::path(TUBALIS_TEST_DATA) / ".." / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    std::ifstream file(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::istringstream in(bytes.str());
    auto job = std::make_unique<Job>();
    try {
      LoadDataFile(*job, in);
      EXPECT_TRUE(job->DataLoaded);
      EXPECT_LE(job->DefectCount, kMaxDefects);
    } catch (const DataFileError& e) {
      EXPECT_FALSE(job->DataLoaded);
      EXPECT_GT(e.line(), 0) << e.what();
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tubalis
