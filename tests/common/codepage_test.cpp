#include "common/codepage.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/error.h"

namespace tubalis {
namespace {

struct LetterCase {
  std::string_view utf8;
  std::string_view cp1250;
};

// The Windows-1250 code chart: the 18 Polish letters, and the signs the
// program's texts use beside them.
const LetterCase kLetterCases[] = {
    {"ą", "\xB9"}, {"Ą", "\xA5"}, {"ć", "\xE6"}, {"Ć", "\xC6"},
    {"ę", "\xEA"}, {"Ę", "\xCA"}, {"ł", "\xB3"}, {"Ł", "\xA3"},
    {"ń", "\xF1"}, {"Ń", "\xD1"}, {"ó", "\xF3"}, {"Ó", "\xD3"},
    {"ś", "\x9C"}, {"Ś", "\x8C"}, {"ź", "\x9F"}, {"Ź", "\x8F"},
    {"ż", "\xBF"}, {"Ż", "\xAF"},
    {"±", "\xB1"}, {"\u00A0", "\xA0"}, {"€", "\x80"}, {"°", "\xB0"},
    {"„", "\x84"}, {"”", "\x94"},
    {"", ""},
    {"A", "A"},
    {"\t\r\n", "\t\r\n"},
    {std::string_view("\0", 1), std::string_view("\0", 1)},
    {"ciśnienie projektowe", "ci\x9Cnienie projektowe"},
    {"granica plastyczności", "granica plastyczno\x9C\x63i"},
    {"zły format danych", "z\xB3y format danych"},
    {"błąd pliku danych", "b\xB3\xB9" "d pliku danych"},
};

TEST(Codepage, Utf8ToCp1250MatchesTable) {
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1250(c.utf8), c.cp1250);
  }
}

TEST(Codepage, Cp1250ToUtf8MatchesTable) {
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp1250ToUtf8(c.cp1250), c.utf8);
  }
}

TEST(Codepage, ReplacingConversionAgreesWithTheTable) {
  for (const LetterCase& c : kLetterCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1250Replacing(c.utf8), c.cp1250);
  }
}

// What the strict conversion refuses becomes one "?" per character or per
// stray byte, and the text around it is kept.
TEST(Codepage, ReplacingConversionMarksWhatItCannotWrite) {
  EXPECT_EQ(Utf8ToCp1250Replacing("raport_日本.csv"), "raport_??.csv");
  EXPECT_EQ(Utf8ToCp1250Replacing("Łódź ā"), "\xA3\xF3" "d\x9F ?");
  EXPECT_EQ(Utf8ToCp1250Replacing("a\xFF" "b"), "a?b");
  EXPECT_EQ(Utf8ToCp1250Replacing("\xC3"), "?");              // cut sequence
  EXPECT_EQ(Utf8ToCp1250Replacing("\xC0\xAF"), "??");          // overlong "/"
  EXPECT_EQ(Utf8ToCp1250Replacing("x\U0001F600y"), "x?y");
}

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

TEST(Codepage, UnassignedBytesBecomeReplacementCharacter) {
  EXPECT_EQ(Cp1250ToUtf8("a\x81" "b\x83\x88\x90\x98" "c"),
            "a\uFFFD" "b\uFFFD\uFFFD\uFFFD\uFFFD" "c");
  // The replacement character itself has no byte: it cannot be written back.
  EXPECT_THROW(Utf8ToCp1250("\uFFFD"), Error);
}

TEST(Codepage, UnmappableCharacterIsNamed) {
  try {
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
    Utf8ToCp1250("ab\xC3(");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Tekst nie jest poprawnym tekstem UTF-8: niedozwolony bajt "
                 "0xC3 na pozycji 3.");
  }
  const std::string_view kInvalid[] = {
      "\xC5",              // cut off at the end
      "\xC0\xAF",          // overlong "/"
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\x80",              // lone continuation byte
      "\xB3",              // a Windows-1250 byte passed as UTF-8
  };
  for (std::string_view text : kInvalid) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_THROW(Utf8ToCp1250(text), Error);
  }
}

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
