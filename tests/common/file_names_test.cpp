#include "common/file_names.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tubalis {
namespace {

struct NameCase {
  std::string_view path;
  int count;
  std::string_view replacement;
  std::string_view expected;
};

const NameCase kNameCases[] = {
    {"/dane/rura.txt", 3, "wyn", "/dane/rura.wyn"},
    {"/dane/rura.txt", 3, "tab", "/dane/rura.tab"},
    {"/dane/rura.txt", 4, "1.wm", "/dane/rura1.wm"},
    {"/dane/rura.TXT", 4, "2.wm", "/dane/rura2.wm"},
    // Only the count matters, not what the characters are.
    {"/dane/rura.dat", 3, "wyn", "/dane/rura.wyn"},
    {"/dane/rura", 3, "wyn", "/dane/rwyn"},
    {"/dane/r.t", 4, "1.wm", "/dane1.wm"},
    // Polish letters are two bytes each and are taken whole.
    {"/dane/rurociąg.txt", 3, "wyn", "/dane/rurociąg.wyn"},
    {"/dane/rura.żół", 3, "wyn", "/dane/rura.wyn"},
    {"/dane/rura.żół", 4, "1.wm", "/dane/rura1.wm"},
    {"/dane/łódź", 3, "wyn", "/dane/łwyn"},
    {"/dane/x€", 1, "y", "/dane/xy"},         // three bytes
    {"/dane/x\U0001F600", 1, "y", "/dane/xy"},  // four bytes
    {"/dane/gaz.txt\xC5\x82", 1, "", "/dane/gaz.txt"},
    // Shorter than the count: replaced whole.
    {"ab", 3, "wyn", "wyn"},
    {"żó", 3, "wyn", "wyn"},
    {"abc", 3, "wyn", "wyn"},
    {"", 3, "wyn", "wyn"},
    {"rura.txt", 0, "x", "rura.txtx"},
    {"rura.txt", -2, "x", "rura.txtx"},
    // Bytes that are not UTF-8 count one each.
    {"rura\xB3", 1, "y", "ruray"},          // a Windows-1250 "ł"
    {"rura\x80\x80", 1, "y", "rura\x80y"},  // stray continuation bytes
    {"rur\xC5", 1, "y", "rury"},            // cut-off sequence
    {"ru\xC5\x82\x82", 1, "y", "ru\xC5\x82y"},
};

TEST(ReplaceLastChars, MatchesTable) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ReplaceLastChars(c.path, c.count, c.replacement), c.expected);
  }
}

TEST(StemWith, ReplacesTheExtensionOfTheFileNameOnly) {
  EXPECT_EQ(StemWith("/dane/raport.xlsx", ".wyn"), "/dane/raport.wyn");
  EXPECT_EQ(StemWith("/dane/raport.csv", "1.wmf"), "/dane/raport1.wmf");
  EXPECT_EQ(StemWith("/dane/raport.v2.csv", ".tab"), "/dane/raport.v2.tab");
  EXPECT_EQ(StemWith("/dane.x/raport", ".tab"), "/dane.x/raport.tab");
  EXPECT_EQ(StemWith("raport.csv", ".wyn"), "raport.wyn");
  EXPECT_EQ(StemWith("/dane/żółw.xlsx", "2.wmf"), "/dane/żółw2.wmf");
}

}  // namespace
}  // namespace tubalis
