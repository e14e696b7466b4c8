// Conversion between the program's UTF-8 and the Windows-1250 bytes in which
// every text of a job is held, shown and written.
#ifndef TUBALIS_COMMON_CODEPAGE_H_
#define TUBALIS_COMMON_CODEPAGE_H_

#include <string>
#include <string_view>

namespace tubalis {

// "ciśnienie" -> "ci\x9Cnienie". Throws Error for a character that
// Windows-1250 does not have, or for text that is not valid UTF-8.
std::string Utf8ToCp1250(std::string_view utf8);

// As Utf8ToCp1250, but never fails: a character Windows-1250 lacks, and a
// byte that is not part of valid UTF-8, each become one "?". For names taken
// from outside (a file name, a vendor's joint number) that must be shown.
//   "Łódź" -> "\xA3\xF3d\x9F", "raport_日本.csv" -> "raport_??.csv",
//   "a\xFFb" -> "a?b"
std::string Utf8ToCp1250Replacing(std::string_view utf8);

// "\xB3" -> "ł". Every byte maps; the five bytes Windows-1250 leaves
// unassigned (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD.
std::string Cp1250ToUtf8(std::string_view cp1250);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_CODEPAGE_H_
