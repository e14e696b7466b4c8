#include "common/number_forms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/error.h"
#include "common/number_forms_reference.h"

namespace tubalis {
namespace {

using number_forms_internal::ReferenceFormatFixed;
using number_forms_internal::ReferenceFormatGeneral;
using number_forms_internal::ReferenceFormatNumber;
using number_forms_internal::ReferenceWriteFixed;

// The expansion below reads the x87 extended format's bits: a 64-bit
// significand with its leading 1 stored, then sign and 15-bit exponent.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format");

__extension__ typedef unsigned __int128 Uint128;

// Every form starts from the same 18 leading significant digits, so a value
// reads alike on screen, in the listings and on the charts.
constexpr int kExpansionDigits = 18;

constexpr std::array<uint64_t, 20> kPowersOf10 = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t power = 1;
  for (uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// 5^0 .. 5^27: 5^27 is the largest power of five below 2^64, so a 64-bit
// significand times any of them fits in 128 bits.
constexpr int kLargestPowerOf5 = 27;
constexpr std::array<uint64_t, kLargestPowerOf5 + 1> kPowersOf5 = [] {
  std::array<uint64_t, kLargestPowerOf5 + 1> powers{};
  uint64_t power = 1;
  for (uint64_t& p : powers) {
    p = power;
    power *= 5;
  }
  return powers;
}();

// The values expanded here by integer arithmetic: 2^-33 <= |x| < 2^60. For
// them x × 10^(18 - E0) = m × 5^(18 - E0) × 2^(...) needs 5^(18 - E0) with
// 0 <= 18 - E0 <= 27 (E0 below). Every value the listings, the grid and the
// charts show lies far inside.
constexpr int kLowestBinaryExponent = -33;
constexpr int kHighestBinaryExponent = 59;

// floor(b × log10 2) + 1: the decimal exponent E (10^(E-1) <= v < 10^E) of
// v = 2^b. A value in [2^b, 2^(b+1)) has this E or the next one.
constexpr int DecimalExponentOfPowerOf2(int b) {
  return ((b * 78913) >> 18) + 1;
}

// Checks the estimate above on every binary exponent used, with integers
// only: 10^(E-1) <= 2^b < 10^E.
constexpr bool EstimateHoldsFor(int b) {
  const int e = DecimalExponentOfPowerOf2(b);
  if (b >= 0) {
    const Uint128 power_of_2 = Uint128{1} << b;
    return kPowersOf10[e - 1] <= power_of_2 && power_of_2 < kPowersOf10[e];
  }
  // 10^(E-1) <= 2^b < 10^E  <=>  10^-E < 2^-b <= 10^(1-E), with E <= 0.
  const uint64_t power_of_2 = uint64_t{1} << -b;
  return kPowersOf10[-e] < power_of_2 && power_of_2 <= kPowersOf10[1 - e];
}

constexpr bool EstimateHolds() {
  for (int b = kLowestBinaryExponent; b <= kHighestBinaryExponent; ++b) {
    if (!EstimateHoldsFor(b)) return false;
  }
  return true;
}
static_assert(EstimateHolds());
static_assert(kExpansionDigits -
                  DecimalExponentOfPowerOf2(kLowestBinaryExponent) <=
              kLargestPowerOf5);
static_assert(kExpansionDigits -
                  DecimalExponentOfPowerOf2(kHighestBinaryExponent) >=
              0);

// A finite value as 0.d1d2...d18 × 10^exponent: its 18-digit expansion.
// `digits` holds d1..d18 as one integer, 10^17 <= digits < 10^18; zero (of
// either sign) has digits 0.
struct Expansion {
  bool negative = false;
  uint64_t digits = 0;
  int exponent = 0;
};

// The exact binary value rounded to 18 significant digits, ties to even,
// by integer arithmetic. With x = m × 2^(b-63) (m the 64-bit significand)
// and k = 18 - E0, x × 10^k = m × 5^k × 2^(b-63+k): m × 5^k is an exact
// 128-bit product, and the shift splits it into the whole part and the
// exact remainder. The whole part has 18 digits, or 19 when x lies above
// 10^E0 (E = E0 + 1), the 19th then joining the remainder. No step rounds,
// so the digits and the tie are those of the exact value. Returns false for
// a value outside the range above (and for infinity, not-a-number and the
// unnormal encodings), which the caller hands to the digit-by-digit forms.
bool ExpandExactly(long double x, Expansion& value) {
  uint64_t significand;
  uint16_t sign_and_exponent;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&sign_and_exponent,
              reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
              sizeof sign_and_exponent);
  value.negative = (sign_and_exponent >> 15) != 0;
  const int biased_exponent = sign_and_exponent & 0x7FFF;
  if (biased_exponent == 0 && significand == 0) {
    value.digits = 0;
    value.exponent = 0;
    return true;
  }
  const int b = biased_exponent - 16383;  // 2^b <= |x| < 2^(b+1)
  if (b < kLowestBinaryExponent || b > kHighestBinaryExponent ||
      (significand >> 63) == 0) {
    return false;
  }
  int exponent = DecimalExponentOfPowerOf2(b);
  const int k = kExpansionDigits - exponent;  // 0 .. 27
  const Uint128 scaled = Uint128{significand} * kPowersOf5[k];
  const int shift = b - 63 + k;
  uint64_t whole;
  // The remainder below `whole` against half a unit of its last digit:
  // below (-1), exactly half (0) or above (+1).
  int rest = -1;
  bool remainder_zero = true;
  if (shift >= 0) {
    // An integer below 10^19: the shift cannot lose a bit.
    whole = static_cast<uint64_t>(scaled << shift);
  } else {
    const int s = -shift;  // 1 .. 96
    whole = static_cast<uint64_t>(scaled >> s);
    const Uint128 remainder = scaled & ((Uint128{1} << s) - 1);
    const Uint128 half = Uint128{1} << (s - 1);
    rest = remainder < half ? -1 : (remainder == half ? 0 : 1);
    remainder_zero = remainder == 0;
  }
  if (whole >= kPowersOf10[kExpansionDigits]) {
    // |x| >= 10^exponent: one more digit before the point; the 19th digit
    // and the remainder, (digit + remainder) / 10 of a unit, decide.
    const uint64_t digit = whole % 10;
    whole /= 10;
    ++exponent;
    rest = digit < 5 ? -1 : (digit > 5 || !remainder_zero ? 1 : 0);
  }
  if ((rest > 0 || (rest == 0 && (whole & 1) != 0)) &&
      ++whole == kPowersOf10[kExpansionDigits]) {
    // 0.999..9|5 became 1.000..0: one more digit before the point.
    whole = kPowersOf10[kExpansionDigits - 1];
    ++exponent;
  }
  value.digits = whole;
  value.exponent = exponent;
  return true;
}

// "00" "01" .. "99": two digits per table read when writing a significand.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// A rounded value, digits × 10^scale: its significant digits as text (at
// most 19, the first not 0) and the place of the last one. No digits is
// zero.
struct Decimal {
  std::array<char, kExpansionDigits + 1> digits;
  int size = 0;
  int scale = 0;

  // The number of digits before the decimal point, E of 0.d1d2.. × 10^E.
  int Exponent() const { return size + scale; }
};

// Writes n, which has exactly `size` decimal digits, into `value`.
void SetDigits(Decimal& value, uint64_t n, int size) {
  value.size = size;
  char* out = value.digits.data() + size;
  for (; size >= 2; size -= 2) {
    out -= 2;
    std::memcpy(out, &kDigitPairs[2 * (n % 100)], 2);
    n /= 100;
  }
  if (size == 1) *--out = static_cast<char>('0' + n);
}

// The expansion cut to `count` significant digits, a cut-off digit of 5 or
// more rounding the magnitude up (the second rounding after the 18-digit
// expansion). On the integer of the 18 digits the rule reads: the cut-off
// part is at least half the unit kept. With count 0 only the first digit
// decides; below 0 the value is zero.
Decimal CutTo(const Expansion& value, int count) {
  Decimal cut;
  if (value.digits == 0 || count < 0) return cut;
  if (count >= kExpansionDigits) {
    SetDigits(cut, value.digits, kExpansionDigits);
    cut.scale = value.exponent - kExpansionDigits;
    return cut;
  }
  const uint64_t unit = kPowersOf10[kExpansionDigits - count];
  uint64_t kept = value.digits / unit;
  if (value.digits % unit >= unit / 2) ++kept;
  if (kept == 0) return cut;
  // A carry (0.96 -> 1.0) adds a digit in front.
  SetDigits(cut, kept, kept == kPowersOf10[count] ? count + 1 : count);
  cut.scale = value.exponent - count;
  return cut;
}

// The plain form of `value`: blanks up to `width`, `sign`, the integer
// digits ("0" when there are none, grouped by `thousands` unless it is 0),
// then, for decimals > 0, the decimal mark and exactly `decimals` decimals.
// The value must have no digit beyond them (scale >= -decimals). Written
// into a string of its final length, filled with zeros beforehand: every
// place beyond the held digits is a zero.
std::string PlainForm(const Decimal& value, bool sign, int decimals,
                      char decimal, char thousands, int width) {
  const char* const digits = value.digits.data();
  // Digits of the value before the point: none or fewer than all when the
  // value is below 1 or has decimals.
  const int point = value.size == 0 ? 0 : value.Exponent();
  const int integer_size = std::max(point, 1);
  const int groups = thousands != 0 ? (integer_size - 1) / 3 : 0;
  const int body = static_cast<int>(sign) + integer_size + groups +
                   (decimals > 0 ? 1 + decimals : 0);
  const int blanks = std::max(width - body, 0);
  std::string text(blanks + body, '0');
  char* out = text.data();
  std::fill_n(out, blanks, ' ');
  out += blanks;
  if (sign) *out++ = '-';
  const int integer_digits = std::clamp(point, 0, value.size);
  if (groups == 0) {
    std::copy_n(digits, integer_digits, out);
    out += integer_size;
  } else {
    for (int i = 0; i < integer_size; ++i) {
      if (i > 0 && (integer_size - i) % 3 == 0) *out++ = thousands;
      if (i < integer_digits) *out = digits[i];
      ++out;
    }
  }
  if (decimals > 0) {
    *out++ = decimal;
    // Digit i of the value is the (i - point + 1)-th decimal.
    if (point < value.size) {
      const int first = std::max(point, 0);
      std::copy(digits + first, digits + value.size, out + (first - point));
    }
  }
  return text;
}

// First digit, the decimal mark and the further digits if any, "E" and the
// exponent: 1,5E-5; 1E15.
std::string ExponentForm(const Decimal& value, bool sign, char decimal) {
  std::array<char, 48> buffer;
  char* out = buffer.data();
  if (sign) *out++ = '-';
  *out++ = value.digits[0];
  if (value.size > 1) {
    *out++ = decimal;
    out = std::copy_n(value.digits.data() + 1, value.size - 1, out);
  }
  *out++ = 'E';
  out = std::to_chars(out, buffer.data() + buffer.size(), value.Exponent() - 1)
            .ptr;
  return std::string(buffer.data(), out);
}

// FormatGeneral of an expanded value, `precision` already held to 1..18.
std::string GeneralForm(const Expansion& value, int precision, char decimal) {
  if (value.digits == 0) return "0";
  Decimal cut = CutTo(value, precision);
  // Trailing zeros are dropped; the first digit is never 0.
  while (cut.digits[cut.size - 1] == '0') {
    --cut.size;
    ++cut.scale;
  }
  // The exponent after rounding decides: 999999999999999.5 has 15 integer
  // digits but rounds to 1E15.
  if (cut.Exponent() > precision || cut.Exponent() < -3) {
    return ExponentForm(cut, value.negative, decimal);
  }
  return PlainForm(cut, value.negative, std::max(-cut.scale, 0), decimal, 0, 0);
}

// The fixed form shared by FormatFixed and FormatNumber; `thousands` 0
// means no grouping.
std::string FixedForm(const Expansion& value, int precision, int digits,
                      char decimal, char thousands) {
  precision = std::clamp(precision, 2, kExpansionDigits);
  digits = std::max(digits, 0);
  const Decimal cut =
      CutTo(value, std::min(value.exponent + digits, precision));
  // More integer digits than the precision allows (also after a carry, as
  // 9999.6 with four digits becoming 10000): only the exponent form keeps
  // the promised number of significant digits.
  if (cut.size != 0 && cut.Exponent() > precision) {
    return GeneralForm(value, precision, decimal);
  }
  return PlainForm(cut, value.negative && cut.size != 0, digits, decimal,
                   thousands, 0);
}

}  // namespace

std::string FormatGeneral(long double x, char decimal) {
  return FormatGeneral(x, GeneralOptions{.decimal = decimal});
}

std::string FormatGeneral(long double x, GeneralOptions options) {
  Expansion value;
  if (!ExpandExactly(x, value)) return ReferenceFormatGeneral(x, options);
  return GeneralForm(value, std::clamp(options.precision, 1, kExpansionDigits),
                     options.decimal);
}

std::string FormatFixed(long double x, FixedOptions options) {
  Expansion value;
  if (!ExpandExactly(x, value)) return ReferenceFormatFixed(x, options);
  return FixedForm(value, options.precision, options.digits, options.decimal,
                   0);
}

std::string FormatNumber(long double x, NumberOptions options) {
  Expansion value;
  if (!ExpandExactly(x, value)) return ReferenceFormatNumber(x, options);
  return FixedForm(value, options.precision, options.digits,
                   options.separators.decimal, options.separators.thousands);
}

std::string WriteFixed(long double x, int width, int decimals) {
  Expansion value;
  if (!ExpandExactly(x, value)) return ReferenceWriteFixed(x, width, decimals);
  decimals = std::max(decimals, 0);
  // No precision limit: the listing shows every integer digit. The sign
  // belongs to the value, not to its rounded text: -0.04 with one decimal is
  // "-0.0". Negative zero is zero and gets none.
  return PlainForm(CutTo(value, value.exponent + decimals),
                   value.negative && value.digits != 0, decimals, '.', 0,
                   width);
}

std::string WriteInt(int64_t n, int width) {
  std::array<char, 24> buffer;
  auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
  std::string text(buffer.data(), end);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, width - text.size(), ' ');
  }
  return text;
}

int64_t RoundHalfEven(long double x) {
  if (!std::isfinite(x)) {
    throw ArithmeticError(
        "Błąd arytmetyczny (wartość nieokreślona lub nieskończona) przy "
        "zaokrąglaniu do liczby całkowitej: " + FormatGeneral(x) + ".");
  }
  auto out_of_range = [x] {
    return ArithmeticError(
        "Błąd arytmetyczny (przekroczenie zakresu) przy zaokrąglaniu liczby " +
        FormatGeneral(x) + " do liczby całkowitej.");
  };
  // -2^63 .. 2^63 - 1; every integer of that size is exact in long double.
  if (x >= 0x1p63L || x < -0x1p63L) throw out_of_range();
  // The conversion truncates and the remaining fraction is exact in long
  // double, so the rule holds whatever rounding mode the processor is left
  // in, without the library calls (truncl, fmodl) that cost the charts a
  // tenth of their time.
  int64_t whole = static_cast<int64_t>(x);
  const long double fraction = std::fabs(x - static_cast<long double>(whole));
  if (fraction > 0.5L || (fraction == 0.5L && (whole & 1) != 0)) {
    // 2^63 - 0.5 rounds to 2^63, one beyond the range.
    if (whole == std::numeric_limits<int64_t>::max()) throw out_of_range();
    whole += x < 0 ? -1 : 1;
  }
  return whole;
}

}  // namespace tubalis
