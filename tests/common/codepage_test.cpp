/*
 * Tests the conversion between UTF-8 and Windows-1250 in both directions: the strict Utf8ToCp1250,
 * which throws Error on anything it cannot write, the replacing Utf8ToCp1250Replacing, which
 * writes "?" instead, and Cp1250ToUtf8. One table of letters drives the two parameterised checks
 * and the replacing check, so a row added there is tested three times. Further tests walk the
 * whole byte range, pin the exact text of both kinds of refusal, and feed a text long enough to
 * cross the conversion's buffer.
 */
#include "common/codepage.h"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::PrintTo;
using test_support::RowName;

// One row of the letter table: the same text in each encoding, compared whole in both directions,
// with name used by RowName to label the instance.
struct LetterCase {
  std::string_view name;
  std::string_view utf8;
  std::string_view cp1250;
};

// The Windows-1250 code chart: the 18 Polish letters, and the signs the
// program's texts use beside them.
const LetterCase kLetterCases[] = {
    {"a_ogonek", "ą", "\xB9"},
    {"A_ogonek", "Ą", "\xA5"},
    {"c_acute", "ć", "\xE6"},
    {"C_acute", "Ć", "\xC6"},
    {"e_ogonek", "ę", "\xEA"},
    {"E_ogonek", "Ę", "\xCA"},
    {"l_stroke", "ł", "\xB3"},
    {"L_stroke", "Ł", "\xA3"},
    {"n_acute", "ń", "\xF1"},
    {"N_acute", "Ń", "\xD1"},
    {"o_acute", "ó", "\xF3"},
    {"O_acute", "Ó", "\xD3"},
    {"s_acute", "ś", "\x9C"},
    {"S_acute", "Ś", "\x8C"},
    {"z_acute", "ź", "\x9F"},
    {"Z_acute", "Ź", "\x8F"},
    {"z_dot", "ż", "\xBF"},
    {"Z_dot", "Ż", "\xAF"},
    {"PlusMinus", "±", "\xB1"},
    {"NoBreakSpace", "\u00A0", "\xA0"},
    {"Euro", "€", "\x80"},
    {"Degree", "°", "\xB0"},
    {"LowQuote", "„", "\x84"},
    {"RightQuote", "”", "\x94"},
    {"Empty", "", ""},
    {"Ascii", "A", "A"},
    {"Controls", "\t\r\n", "\t\r\n"},
    {"Nul", std::string_view("\0", 1), std::string_view("\0", 1)},
    {"CisnienieProjektowe", "ciśnienie projektowe", "ci\x9Cnienie projektowe"},
    {"GranicaPlastycznosci", "granica plastyczności",
     "granica plastyczno\x9C\x63i"},
    {"ZlyFormatDanych", "zły format danych", "z\xB3y format danych"},
    {"BladPlikuDanych", "błąd pliku danych", "b\xB3\xB9" "d pliku danych"},
};

class Letter : public testing::TestWithParam<LetterCase> {};

TEST_P(Letter, Utf8ToCp1250MatchesTable) {
  EXPECT_EQ(Utf8ToCp1250(GetParam().utf8), GetParam().cp1250);
}

TEST_P(Letter, Cp1250ToUtf8MatchesTable) {
  EXPECT_EQ(Cp1250ToUtf8(GetParam().cp1250), GetParam().utf8);
}

// Every row of kLetterCases becomes one instance of each of the two Letter tests above.
INSTANTIATE_TEST_SUITE_P(Codepage, Letter, testing::ValuesIn(kLetterCases),
                         RowName<LetterCase>);

// Wherever the strict conversion succeeds the replacing one must give the same bytes, including
// the empty, control and NUL rows.
TEST(Codepage, ReplacingConversionAgreesWithTheTable) {
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1250Replacing(c.utf8), c.cp1250);
  }
}

// What the strict conversion refuses becomes one "?" per character or per
// stray byte, and the text around it is kept.
TEST(Codepage, ReplacingConversionMarksWhatItCannotWrite) {
  // Two characters of three bytes each give two "?", not six, and the ASCII on both sides is kept.
  EXPECT_EQ(Utf8ToCp1250Replacing("raport_日本.csv"), "raport_??.csv");
  EXPECT_EQ(Utf8ToCp1250Replacing("Łódź ā"), "\xA3\xF3" "d\x9F ?");
  // 0xFF cannot appear anywhere in UTF-8, so it alone becomes "?" and the "b" after it is read
  // normally.
  EXPECT_EQ(Utf8ToCp1250Replacing("a\xFF" "b"), "a?b");
  EXPECT_EQ(Utf8ToCp1250Replacing("\xC3"), "?");              // cut sequence
  // Unlike a cut sequence, both bytes of the overlong form are refused one by one, giving two
  // marks.
  EXPECT_EQ(Utf8ToCp1250Replacing("\xC0\xAF"), "??");          // overlong "/"
  // A four-byte character is still a single character, so one "?".
  EXPECT_EQ(Utf8ToCp1250Replacing("x\U0001F600y"), "x?y");
}

// 256 bytes less the five skipped leave 251 that must come back unchanged; the skipped ones turn
// into U+FFFD, which has no byte to go back to.
TEST(Codepage, EveryAssignedByteRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 ||
        byte == 0x98) {
      continue;
    }
    SCOPED_TRACE(byte);
    std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(text)), text);
  }
}

// Both encodings write ASCII as ASCII, a whole text at once or beside
// letters that need the table.
TEST(Codepage, AsciiStandsForItself) {
  // Every byte from 0x00 to 0x7F, NUL included.
  std::string ascii;
  for (int byte = 0; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
  EXPECT_EQ(Cp1250ToUtf8(ascii), ascii);
  EXPECT_EQ(Utf8ToCp1250(ascii), ascii);
  EXPECT_EQ(Utf8ToCp1250Replacing(ascii), ascii);
  EXPECT_EQ(Cp1250ToUtf8(ascii + "\xB9"), ascii + "\u0105");  // ą
  EXPECT_EQ(Utf8ToCp1250(ascii + "\u0105"), ascii + "\xB9");
  EXPECT_EQ(Cp1250ToUtf8(""), "");
  EXPECT_EQ(Utf8ToCp1250(""), "");
}

// Each unassigned byte gives its own U+FFFD, so five bytes give five, and the letters between them
// stay in place.
TEST(Codepage, UnassignedBytesBecomeReplacementCharacter) {
  EXPECT_EQ(Cp1250ToUtf8("a\x81" "b\x83\x88\x90\x98" "c"),
            "a\uFFFD" "b\uFFFD\uFFFD\uFFFD\uFFFD" "c");
  // The replacement character itself has no byte: it cannot be written back.
  EXPECT_THROW(Utf8ToCp1250("\uFFFD"), Error);
}

TEST(Codepage, UnmappableCharacterIsNamed) {
  try {
    // U+0101 is not in Windows-1250, so the message quotes the character and its code point.
    Utf8ToCp1250("rura ā");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Znak „ā” (U+0101) nie występuje w kodowaniu Windows-1250.");
  }
  EXPECT_THROW(Utf8ToCp1250("漢"), Error);
  EXPECT_THROW(Utf8ToCp1250("\U0001F600"), Error);
}

TEST(Codepage, InvalidUtf8IsRefusedWithTheByte) {
  try {
    // The reported position counts from 1: "a" is 1, "b" is 2, 0xC3 is 3, and the "(" after it is
    // not a continuation byte, so the lead byte is the one named.
    Utf8ToCp1250("ab\xC3(");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Tekst nie jest poprawnym tekstem UTF-8: niedozwolony bajt "
                 "0xC3 na pozycji 3.");
  }
}

struct InvalidCase {
  std::string_view name;
  std::string_view text;
};

class InvalidUtf8 : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidUtf8, IsRefused) {
  EXPECT_THROW(Utf8ToCp1250(GetParam().text), Error);
}

// 0xB3, a Windows-1250 letter, lies in the UTF-8 continuation range, so with no lead byte before
// it it is refused like a lone continuation byte.
INSTANTIATE_TEST_SUITE_P(
    Codepage, InvalidUtf8,
    testing::Values(InvalidCase{"CutOffAtTheEnd", "\xC5"},
                    InvalidCase{"OverlongSlash", "\xC0\xAF"},
                    InvalidCase{"Surrogate", "\xED\xA0\x80"},
                    InvalidCase{"AboveU10FFFF", "\xF4\x90\x80\x80"},
                    InvalidCase{"LoneContinuationByte", "\x80"},
                    // A Windows-1250 byte passed as UTF-8.
                    InvalidCase{"Cp1250Byte", "\xB3"}),
    RowName<InvalidCase>);

// 1000 repetitions give 5000 Windows-1250 bytes against 9000 UTF-8 bytes, since each of the four
// letters is two bytes in UTF-8 and the space one.
TEST(Codepage, LongTextCrossesTheConversionBuffer) {
  std::string utf8;
  std::string cp1250;
  for (int i = 0; i < 1000; ++i) {
    utf8 += "żółć ";
    cp1250 += "\xBF\xF3\xB3\xE6 ";
  }
  EXPECT_EQ(Utf8ToCp1250(utf8), cp1250);
  EXPECT_EQ(Cp1250ToUtf8(cp1250), utf8);
}

}  // namespace
}  // namespace tubalis
