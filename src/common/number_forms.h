// Every number the user sees is written by one of these functions.
//
// Screen forms (FormatGeneral, FormatFixed, FormatNumber) take the decimal
// and thousands separators as arguments: the window passes its locale's, the
// core never asks for one. They all round alike: the value is first expanded
// to its 18 leading significant decimal digits (nearest, ties to even), then
// cut to the wanted number of digits, a cut-off digit of 5 or more rounding
// the magnitude up. A value that rounds to zero has no minus sign; infinity
// is "INF" ("-INF"), not-a-number "NAN".
//
// File forms (WriteFixed, WriteInt) always use a point and never group.
// All results are single-byte strings (the separators are Windows-1250
// bytes, e.g. 0xA0 for a no-break space).
#ifndef TUBALIS_COMMON_NUMBER_FORMS_H_
#define TUBALIS_COMMON_NUMBER_FORMS_H_

#include <concepts>
#include <cstdint>
#include <string>

namespace tubalis {

struct Separators {
  char decimal = '.';
  char thousands = ',';
};

// The options of a form are written by name, FormatFixed(8.4, {.precision =
// 4, .digits = 1, .decimal = ','}): two counts and a character given by
// position trade places unseen. ByName, first in every options struct, takes
// no value, so a brace list by position ({4, 1, ','}) does not compile.
struct ByName {
  explicit ByName() = default;
};

// Left out, a count takes the default written here and the decimal mark
// is a point.
struct GeneralOptions {
  [[no_unique_address]] ByName by_name{};
  int precision = 15;
  char decimal = '.';
};

struct FixedOptions {
  [[no_unique_address]] ByName by_name{};
  int precision = 15;
  int digits = 0;
  char decimal = '.';
};

struct NumberOptions {
  [[no_unique_address]] ByName by_name{};
  int precision = 15;
  int digits = 0;
  Separators separators;
};

// At most `precision` (default 15, held to 1..18) significant digits,
// trailing zeros dropped, no grouping; exponent form when E > precision or
// E < -3, E being the number of digits before the decimal point.
//   FormatGeneral(3.14, ',')    -> "3,14"
//   FormatGeneral(1200, ',')    -> "1200"
//   FormatGeneral(0.05, ',')    -> "0,05"
//   FormatGeneral(1e15, ',')    -> "1E15"
//   FormatGeneral(1.5e-5, ',')  -> "1,5E-5"
//   FormatGeneral(12345, {.precision = 4, .decimal = ','}) -> "1,235E4"
std::string FormatGeneral(long double x, char decimal = '.');
std::string FormatGeneral(long double x, GeneralOptions options);

// Only a char is a decimal mark: FormatGeneral(1.5, 4), where 4 was meant as
// the precision, does not compile.
template <typename T>
  requires(!std::same_as<T, char> && !std::same_as<T, GeneralOptions>)
std::string FormatGeneral(long double x, T decimal) = delete;

// `precision` significant digits at most (held to 2..18) and exactly
// `digits` decimals (a negative count is taken as 0): the value is rounded to
// min(E + digits, precision) significant digits; when it then has more than
// `precision` integer digits the result is FormatGeneral with `precision`.
//   FormatFixed(8.4, {.precision = 4, .digits = 1, .decimal = ','}) -> "8,4"
//   FormatFixed(12.3, {.precision = 4, .digits = 0, .decimal = ','}) -> "12"
// and with tenths = {.precision = 4, .digits = 1, .decimal = ','}:
//   FormatFixed(10, tenths)      -> "10,0"
//   FormatFixed(9.96, tenths)    -> "10,0"
//   FormatFixed(1234.5, tenths)  -> "1235,0"
//   FormatFixed(12000, tenths)   -> "1,2E4"
//   FormatFixed(9999.6, tenths)  -> "1E4"
//   FormatFixed(0.05, tenths)    -> "0,1"
//   FormatFixed(-0.04, tenths)   -> "0,0"
std::string FormatFixed(long double x, FixedOptions options);

// As FormatFixed, with the thousands separator between groups of three
// integer digits.
//   FormatNumber(1234.5, {.precision = 15, .digits = 2,
//                         .separators = {',', '\xA0'}}) -> "1\xA0" "234,50"
std::string FormatNumber(long double x, NumberOptions options);

// x rounded to `decimals` decimals (halves away from zero on the 18-digit
// expansion), point as decimal mark, no point when decimals is 0, "-" before
// every negative value (also "-0.0"; negative zero is zero and has none),
// blanks in front up to `width`; a longer text is never cut. No exponent
// form: all integer digits, zeros beyond the 18th. Infinity and
// not-a-number write "INF", "-INF", "NAN".
//   WriteFixed(81.5, 12, 3) -> "      81.500"
//   WriteFixed(-0.04, 5, 1) -> " -0.0"
//   WriteFixed(2.5, 1, 0)   -> "3"
//   WriteFixed(1e20, 3, 1)  -> "100000000000000000000.0"
std::string WriteFixed(long double x, int width, int decimals);

//   WriteInt(7, 3) -> "  7"; WriteInt(12345, 3) -> "12345"
std::string WriteInt(int64_t n, int width);

// Nearest integer, a half going to the even one: 2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2. Used for pixel positions, tick labels and the design
// pressure. Throws ArithmeticError for a value outside the int64 range or
// not finite.
int64_t RoundHalfEven(long double x);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_NUMBER_FORMS_H_
