// Whether two names stand for one file: spellings of one existing file,
// links, and names of files not (yet) there.
#include "common/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tubalis {
namespace {

namespace fs = std::filesystem;

class NamesSameFileTest : public testing::Test {
 protected:
  // Each test gets a folder named by process id. It holds two plain files, link.xlsx as a symlink
  // to pomiary.xlsx, and sub/up as a directory symlink back to the folder itself, so
  // sub/up/pomiary.xlsx reaches pomiary.xlsx through a linked folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tubalis-same-file-" + std::to_string(::getpid()));
    // Clearing first removes a leftover folder of an earlier process with the same id, whose
    // existing link would make create_symlink throw.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "pomiary.xlsx") << "x";
    std::ofstream(dir_ / "inny.xlsx") << "x";
    fs::create_symlink(dir_ / "pomiary.xlsx", dir_ / "link.xlsx");
    fs::create_directory_symlink(dir_, dir_ / "sub" / "up");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Joins without normalising, so spellings like ./sub/../ reach NamesSameFile unchanged.
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(NamesSameFileTest, TellsSpellingsOfOneFileFromOthers) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {At("pomiary.xlsx"), At("pomiary.xlsx"), true},
      {At("pomiary.xlsx"), At("./sub/../pomiary.xlsx"), true},
      {At("pomiary.xlsx"), At("link.xlsx"), true},           // a link to it
      {At("pomiary.xlsx"), At("sub/up/pomiary.xlsx"), true},  // a linked folder
      {At("pomiary.xlsx"), At("inny.xlsx"), false},
      // Not there (yet): the names decide.
      {At("brak.xlsx"), At("sub/../brak.xlsx"), true},
      {At("brak.xlsx"), At("sub/up/brak.xlsx"), true},
      {At("brak.xlsx"), At("pomiary.xlsx"), false},
      {At("brak.xlsx"), At("inny-brak.xlsx"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(NamesSameFile(c.a, c.b), c.same);
    // Each case is checked in both orders, so the answer must not depend on which name comes
    // first.
    EXPECT_EQ(NamesSameFile(c.b, c.a), c.same);
  }
}

TEST_F(NamesSameFileTest, ARelativeNameIsTakenFromTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  EXPECT_TRUE(NamesSameFile("pomiary.xlsx", At("pomiary.xlsx")));
  EXPECT_TRUE(NamesSameFile("brak.xlsx", At("brak.xlsx")));
  EXPECT_FALSE(NamesSameFile("sub/pomiary.xlsx", At("pomiary.xlsx")));
  // EXPECT failures do not stop the test, so the working folder is put back even when an
  // expectation fails.
  fs::current_path(before);
}

}  // namespace
}  // namespace tubalis
