#include "common/number_forms_reference.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace tubalis::number_forms_internal {
namespace {

// Every form starts from the same 18 leading significant digits, so a value
// reads alike on screen, in the listings and on the charts.
constexpr int kExpansionDigits = 18;

// The significant digits of a value: at most the 18 expanded ones plus one
// gained by a carry. Held inline because the forms run for every number of a
// listing, and a heap string per number would cost more than the digits.
class DigitRun {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return digits_[i]; }
  char& operator[](size_t i) { return digits_[i]; }
  std::string_view substr(size_t from, size_t count = std::string_view::npos) const {
    return std::string_view(digits_.data(), size_).substr(from, count);
  }
  void Assign(std::string_view text) {
    size_ = std::min(text.size(), digits_.size());
    std::copy_n(text.data(), size_, digits_.data());
  }
  void Shorten(size_t size) { size_ = std::min(size, size_); }
  void PrependOne() {
    std::copy_backward(digits_.data(), digits_.data() + size_,
                       digits_.data() + size_ + 1);
    digits_[0] = '1';
    ++size_;
  }

 private:
  std::array<char, kExpansionDigits + 1> digits_;
  size_t size_ = 0;
};

// A value as 0.d1d2d3... × 10^exponent. `digits` holds no trailing zeros;
// an empty `digits` is zero (of either sign).
struct DigitString {
  bool negative = false;
  DigitRun digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
};

void DropTrailingZeros(DigitString& value) {
  size_t size = value.digits.size();
  while (size > 0 && value.digits[size - 1] == '0') --size;
  value.digits.Shorten(size);
}

// The exact binary value rounded to 18 significant digits, ties to even.
// std::to_chars is exact and never consults the C locale, which the window
// sets to the user's (a Polish locale would give a decimal comma).
DigitString ExpandTo18Digits(long double x) {
  DigitString value;
  value.negative = std::signbit(x);
  if (x == 0) return value;
  std::array<char, 64> buffer;
  char* const first_char = buffer.data();
  char* const last_char = buffer.data() + buffer.size();
  const long double magnitude = std::fabs(x);
  // Almost every value shown is a double. For a value a double holds exactly
  // the double routine gives the same digits, several times faster than the
  // long double one (which g++ routes through printf). The range test comes
  // first so that the narrowing never raises the overflow flag.
  std::to_chars_result result;
  if (magnitude <= std::numeric_limits<double>::max() &&
      static_cast<long double>(static_cast<double>(magnitude)) == magnitude) {
    result = std::to_chars(first_char, last_char, static_cast<double>(magnitude),
                           std::chars_format::scientific, kExpansionDigits - 1);
  } else {
    result = std::to_chars(first_char, last_char, magnitude,
                           std::chars_format::scientific, kExpansionDigits - 1);
  }
  char* const end = result.ptr;
  // "d.ddddddddddddddddde±x": one digit, point, 17 digits, exponent.
  std::string_view text(buffer.data(), end - buffer.data());
  std::array<char, kExpansionDigits> digits;
  digits[0] = text[0];
  std::copy_n(text.data() + 2, kExpansionDigits - 1, digits.data() + 1);
  value.digits.Assign(std::string_view(digits.data(), digits.size()));
  size_t e_pos = text.find('e');
  int exponent10 = 0;
  const char* first = text.data() + e_pos + 1;
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), exponent10);
  value.exponent = exponent10 + 1;
  DropTrailingZeros(value);
  return value;
}

// Keeps `count` significant digits; a cut-off digit of 5 or more rounds the
// magnitude up (the second rounding after the 18-digit expansion). With
// count 0 only the first digit decides; below 0 the value is zero.
void RoundToDigits(DigitString& value, int count) {
  if (value.IsZero() || count >= static_cast<int>(value.digits.size())) return;
  if (count < 0) {
    value.digits.Shorten(0);
    return;
  }
  bool round_up = value.digits[count] >= '5';
  value.digits.Shorten(count);
  if (round_up) {
    int i = count - 1;
    while (i >= 0 && value.digits[i] == '9') value.digits[i--] = '0';
    if (i >= 0) {
      ++value.digits[i];
    } else {
      // 0.999.. became 1.000..: one more digit before the point.
      value.digits.PrependOne();
      ++value.exponent;
    }
  }
  DropTrailingZeros(value);
}

std::string NonFiniteText(long double x) {
  if (std::isnan(x)) return "NAN";
  return x < 0 ? "-INF" : "INF";
}

// The digits before the point: "0" for a value below 1, else `exponent`
// digits padded with zeros (1.2E3 -> "1200").
std::string IntegerDigits(const DigitString& value) {
  if (value.IsZero() || value.exponent <= 0) return "0";
  std::string text(value.digits.substr(
      0, std::min<size_t>(value.digits.size(), value.exponent)));
  text.resize(value.exponent, '0');
  return text;
}

// The digits after the point, at least `min_length` of them (zeros added).
std::string FractionDigits(const DigitString& value, size_t min_length) {
  std::string text;
  if (!value.IsZero()) {
    if (value.exponent < 0) text.assign(-value.exponent, '0');
    if (value.exponent < static_cast<int>(value.digits.size())) {
      text += value.digits.substr(std::max(value.exponent, 0));
    }
  }
  if (text.size() < min_length) text.resize(min_length, '0');
  return text;
}

std::string ExponentForm(const DigitString& value, char decimal) {
  std::string text = value.negative ? "-" : "";
  text += value.digits[0];
  if (value.digits.size() > 1) {
    text += decimal;
    text += value.digits.substr(1);
  }
  text += 'E';
  text += std::to_string(value.exponent - 1);
  return text;
}

// Thousands separator between groups of three, counted from the right.
std::string Grouped(const std::string& integer_digits, char thousands) {
  std::string text;
  size_t n = integer_digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text += thousands;
    text += integer_digits[i];
  }
  return text;
}

// Blanks in front up to `width`; a longer text is never cut.
std::string PadLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, width - text.size(), ' ');
  }
  return text;
}

// The fixed form shared by FormatFixed and FormatNumber; `thousands` 0
// means no grouping.
std::string FixedForm(long double x, int precision, int digits, char decimal,
                      char thousands) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  precision = std::clamp(precision, 2, kExpansionDigits);
  digits = std::max(digits, 0);
  DigitString value = ExpandTo18Digits(x);
  if (!value.IsZero()) {
    RoundToDigits(value, std::min(value.exponent + digits, precision));
  }
  // More integer digits than the precision allows (also after a carry, as
  // 9999.6 with four digits becoming 10000): only the exponent form keeps
  // the promised number of significant digits.
  if (!value.IsZero() && value.exponent > precision) {
    return ReferenceFormatGeneral(x,
                                  {.precision = precision, .decimal = decimal});
  }
  std::string text = (value.negative && !value.IsZero()) ? "-" : "";
  std::string integer = IntegerDigits(value);
  text += thousands != 0 ? Grouped(integer, thousands) : integer;
  if (digits > 0) {
    text += decimal;
    text += FractionDigits(value, digits);
  }
  return text;
}

}  // namespace

std::string ReferenceFormatGeneral(long double x, GeneralOptions options) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  const int precision = std::clamp(options.precision, 1, kExpansionDigits);
  DigitString value = ExpandTo18Digits(x);
  if (value.IsZero()) return "0";
  RoundToDigits(value, precision);
  // The exponent after rounding decides: 999999999999999.5 has 15 integer
  // digits but rounds to 1E15.
  if (value.exponent > precision || value.exponent < -3) {
    return ExponentForm(value, options.decimal);
  }
  std::string text = value.negative ? "-" : "";
  text += IntegerDigits(value);
  std::string fraction = FractionDigits(value, 0);
  if (!fraction.empty()) {
    text += options.decimal;
    text += fraction;
  }
  return text;
}

std::string ReferenceFormatFixed(long double x, FixedOptions options) {
  return FixedForm(x, options.precision, options.digits, options.decimal, 0);
}

std::string ReferenceFormatNumber(long double x, NumberOptions options) {
  return FixedForm(x, options.precision, options.digits,
                   options.separators.decimal, options.separators.thousands);
}

std::string ReferenceWriteFixed(long double x, int width, int decimals) {
  std::string text;
  if (!std::isfinite(x)) {
    text = NonFiniteText(x);
  } else {
    decimals = std::max(decimals, 0);
    DigitString value = ExpandTo18Digits(x);
    // No precision limit: the listing shows every integer digit, and the
    // places beyond the 18 expanded digits are zeros.
    if (!value.IsZero()) RoundToDigits(value, value.exponent + decimals);
    // The sign belongs to the value, not to its rounded text: -0.04 with one
    // decimal is "-0.0". Negative zero is zero and gets none.
    if (x < 0) text += '-';
    text += IntegerDigits(value);
    if (decimals > 0) {
      text += '.';
      text += FractionDigits(value, decimals);
    }
  }
  return PadLeft(std::move(text), width);
}

}  // namespace tubalis::number_forms_internal
