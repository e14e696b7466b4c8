/*
 * Tests ReplaceLastChars, which drops the last count characters of a path and appends a
 * replacement, and StemWith, which swaps only the extension of the file name. ReplaceLastChars
 * counts UTF-8 characters, not bytes, so a Polish letter is one unit, while bytes that do not form
 * UTF-8 count one each. A path no longer than the count is replaced whole, and a count of zero or
 * below removes nothing.
 */
#include "common/file_names.h"
#include "row_name.h"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tubalis {
namespace {

using test_support::PrintTo;
using test_support::RowName;

struct NameCase {
  std::string_view name;
  std::string_view path;
  int count;
  std::string_view replacement;
  std::string_view expected;
};

// Worked rows: "/dane/r.t" with count 4 loses "/r.t" and keeps "/dane"; "/dane/rura" with count 3
// keeps "/dane/r"; in "rura\x80\x80" each stray byte is one character, so only the last goes; in
// "ru\xC5\x82\x82" the valid two-byte letter stays and the stray byte after it is the one removed.
const NameCase kNameCases[] = {
    {"ListingWyn", "/dane/rura.txt", 3, "wyn", "/dane/rura.wyn"},
    {"ListingTab", "/dane/rura.txt", 3, "tab", "/dane/rura.tab"},
    {"ChartOne", "/dane/rura.txt", 4, "1.wm", "/dane/rura1.wm"},
    {"ChartTwoCapitalExtension", "/dane/rura.TXT", 4, "2.wm", "/dane/rura2.wm"},
    // Only the count matters, not what the characters are.
    {"OtherExtension", "/dane/rura.dat", 3, "wyn", "/dane/rura.wyn"},
    {"NoExtension", "/dane/rura", 3, "wyn", "/dane/rwyn"},
    {"ReachesIntoTheFolder", "/dane/r.t", 4, "1.wm", "/dane1.wm"},
    // Polish letters are two bytes each and are taken whole.
    {"PolishLetterInTheName", "/dane/rurociąg.txt", 3, "wyn",
     "/dane/rurociąg.wyn"},
    {"PolishExtension", "/dane/rura.żół", 3, "wyn", "/dane/rura.wyn"},
    {"PolishExtensionAndPoint", "/dane/rura.żół", 4, "1.wm", "/dane/rura1.wm"},
    {"PolishLettersReplaced", "/dane/łódź", 3, "wyn", "/dane/łwyn"},
    {"ThreeByteCharacter", "/dane/x€", 1, "y", "/dane/xy"},
    {"FourByteCharacter", "/dane/x\U0001F600", 1, "y", "/dane/xy"},
    {"EmptyReplacement", "/dane/gaz.txt\xC5\x82", 1, "", "/dane/gaz.txt"},
    // Shorter than the count: replaced whole.
    {"ShorterThanCount", "ab", 3, "wyn", "wyn"},
    {"ShorterThanCountPolish", "żó", 3, "wyn", "wyn"},
    {"AsLongAsCount", "abc", 3, "wyn", "wyn"},
    {"EmptyPath", "", 3, "wyn", "wyn"},
    {"CountZero", "rura.txt", 0, "x", "rura.txtx"},
    {"NegativeCount", "rura.txt", -2, "x", "rura.txtx"},
    // Bytes that are not UTF-8 count one each.
    {"Cp1250Letter", "rura\xB3", 1, "y", "ruray"},
    {"StrayContinuationBytes", "rura\x80\x80", 1, "y", "rura\x80y"},
    {"CutOffSequence", "rur\xC5", 1, "y", "rury"},
    {"SequenceThenStrayByte", "ru\xC5\x82\x82", 1, "y", "ru\xC5\x82y"},
};

class Name : public testing::TestWithParam<NameCase> {};

// One instance per row of kNameCases, each labelled by the row's name.
TEST_P(Name, MatchesTable) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ReplaceLastChars(c.path, c.count, c.replacement), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ReplaceLastChars, Name, testing::ValuesIn(kNameCases),
                         RowName<NameCase>);

// The second argument is appended after the stem exactly as given, so it carries its own dot or
// none; only the last dot of the file name counts, a dot in a folder name is ignored, and a name
// with no extension just gets the suffix.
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
