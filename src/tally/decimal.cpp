#include "tally/decimal.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <system_error>
#include <vector>

namespace tubalis {
namespace {

// An exponent this large already puts any number of at most a few hundred
// digits far outside the range of a double; clamping keeps the arithmetic
// on the exponent clear of overflow.
constexpr int64_t kExponentClamp = 1'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TakeDigits(std::string_view text, std::size_t& i) {
  const std::size_t begin = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return text.substr(begin, i - begin);
}

}  // namespace

// Accepts an optional sign, digits, optionally the mark and more digits, and optionally an
// exponent; at least one digit must stand before or after the mark, and nothing, blanks included,
// may follow. With mark ',', "-1,50e2" gives whole "1", fraction "50", exponent 2 − 2 = 0, digits
// "150", normalised to "15" with exponent 1, that is −150.
std::optional<Decimal> Decimal::Parse(std::string_view text, char mark) {
  std::size_t i = 0;
  Decimal result;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative_ = text[i] == '-';
    ++i;
  }
  const std::string_view whole = TakeDigits(text, i);
  std::string_view fraction;
  if (i < text.size() && text[i] == mark) {
    ++i;
    fraction = TakeDigits(text, i);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    const std::string_view digits = TakeDigits(text, i);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
      // Clamping on every digit keeps an exponent with many digits from overflowing int64.
      exponent = std::min(exponent * 10 + (c - '0'), kExponentClamp);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  result.digits_.assign(whole);
  result.digits_.append(fraction);
  // Each fraction digit moves the point one place, so "1.50" is 150 × 10^−2.
  result.exponent_ = exponent - static_cast<int64_t>(fraction.size());
  result.Normalise();
  return result;
}

Decimal Decimal::Constant(std::string_view text) {
  // Literals in code use '.' as the mark.
  std::optional<Decimal> value = Parse(text, '.');
  assert(value);
  return *value;
}

// "00120" with exponent −3 becomes "120", then "12" with exponent −2, still 0.12.
void Decimal::Normalise() {
  const std::size_t first = digits_.find_first_not_of('0');
  if (first == std::string::npos) {
    digits_.clear();
    exponent_ = 0;
    return;
  }
  digits_.erase(0, first);
  const std::size_t last = digits_.find_last_not_of('0');
  exponent_ += static_cast<int64_t>(digits_.size() - 1 - last);
  digits_.erase(last + 1);
  // The clamp keeps the sum of two exponents in Times, and Scaled's shift, far inside int64.
  exponent_ = std::clamp(exponent_, -4 * kExponentClamp, 4 * kExponentClamp);
}

Decimal Decimal::Times(const Decimal& other) const {
  Decimal result;
  if (IsZero() || other.IsZero()) return result;
  // Schoolbook multiplication, least significant digit first.
  std::vector<int> sum(digits_.size() + other.digits_.size(), 0);
  for (std::size_t a = 0; a < digits_.size(); ++a) {
    const int da = digits_[digits_.size() - 1 - a] - '0';
    for (std::size_t b = 0; b < other.digits_.size(); ++b) {
      sum[a + b] += da * (other.digits_[other.digits_.size() - 1 - b] - '0');
    }
  }
  // The product of an n-digit and an m-digit number has at most n + m digits, so no carry is left
  // over.
  int carry = 0;
  for (int& d : sum) {
    d += carry;
    carry = d / 10;
    d %= 10;
  }
  for (auto it = sum.rbegin(); it != sum.rend(); ++it) {
    result.digits_ += static_cast<char>('0' + *it);
  }
  result.negative_ = negative_ != other.negative_;
  // Leading zeros left in the product are stripped by Normalise.
  result.exponent_ = exponent_ + other.exponent_;
  result.Normalise();
  return result;
}

Decimal Decimal::Scaled(int power) const {
  Decimal result = *this;
  // Zero keeps exponent 0 so it stays in its single form.
  if (!result.IsZero()) result.exponent_ += power;
  result.Normalise();
  return result;
}

// Builds "digits e exponent" and parses it with from_chars; "15" with exponent 1 becomes "15e1",
// 150. Leading exponents above 310 exceed any double and below −400 are smaller than the least
// subnormal, so both are settled without parsing.
std::optional<double> Decimal::ToDouble() const {
  const double zero = negative_ ? -0.0 : 0.0;
  if (IsZero()) return zero;
  // Decimal exponent of the leading digit.
  const int64_t leading = exponent_ + static_cast<int64_t>(digits_.size()) - 1;
  if (leading > 310) return std::nullopt;
  if (leading < -400) return zero;
  std::string text = negative_ ? "-" : "";
  text += digits_;
  text += 'e';
  text += std::to_string(exponent_);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(),
                                         value, std::chars_format::scientific);
  // Out of range with a leading exponent below 0 is underflow, read as signed zero; otherwise it
  // is overflow.
  if (ec == std::errc::result_out_of_range) {
    if (leading < 0) return zero;
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Rounds half away from zero: 2.5 is digits "25", exponent −1, kept 1, magnitude 2, and the '5'
// behind the point makes it 3; −2.5 gives −3. Below 10^15 the magnitude always fits.
std::optional<int64_t> Decimal::RoundToInteger() const {
  if (IsZero()) return 0;
  const int64_t leading = exponent_ + static_cast<int64_t>(digits_.size()) - 1;
  if (leading >= 15) return std::nullopt;
  int64_t magnitude = 0;
  if (exponent_ >= 0) {
    for (char c : digits_) magnitude = magnitude * 10 + (c - '0');
    for (int64_t i = 0; i < exponent_; ++i) magnitude *= 10;
  } else {
    // Digits before the point, then the first one behind it decides.
    const int64_t kept = static_cast<int64_t>(digits_.size()) + exponent_;
    for (int64_t i = 0; i < kept; ++i) {
      magnitude = magnitude * 10 + (digits_[static_cast<std::size_t>(i)] - '0');
    }
    // kept below 0 means the first digit lies two or more places behind the point, as in 0.004,
    // which rounds to 0; with kept 0, 0.6 rounds to 1.
    if (kept >= 0 && digits_[static_cast<std::size_t>(kept)] >= '5')
      ++magnitude;
  }
  return negative_ ? -magnitude : magnitude;
}

// Returns −1, 0 or 1. Here "leading" counts the digits before the point: 12 gives 2, 9.5 ("95",
// exponent −1) gives 1, so 12 is larger without looking at digits.
int Decimal::Compare(const Decimal& other) const {
  const bool a_negative = IsNegative();
  const bool b_negative = other.IsNegative();
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  if (IsZero() || other.IsZero()) {
    if (IsZero() && other.IsZero()) return 0;
    const int sign = IsZero() ? -1 : 1;  // magnitude of the non-zero one wins
    return a_negative ? -sign : sign;
  }
  int magnitude = 0;
  const int64_t a_leading = exponent_ + static_cast<int64_t>(digits_.size());
  const int64_t b_leading =
      other.exponent_ + static_cast<int64_t>(other.digits_.size());
  if (a_leading != b_leading) {
    magnitude = a_leading < b_leading ? -1 : 1;
  } else {
    // Aligned at the leading digit, and without trailing zeros, the digit
    // strings order as the values do.
    const int c = digits_.compare(other.digits_);
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a_negative ? -magnitude : magnitude;
}

std::string Decimal::ToString() const {
  if (IsZero()) return "0";
  std::string text = negative_ ? "-" : "";
  const int64_t length = static_cast<int64_t>(digits_.size());
  const int64_t point = length + exponent_;  // digits before the point
  // Plain notation when between −6 and 21 digits stand before the point, otherwise one digit, the
  // rest behind a point and an exponent: "1" with exponent −8 has point −7 and gives "1e-8".
  if (point > 21 || point < -6) {
    text += digits_.substr(0, 1);
    if (length > 1) text += "." + digits_.substr(1);
    text += "e" + std::to_string(point - 1);
  } else if (point <= 0) {
    // "12" with exponent −4 has point −2 and gives "0.0012".
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits_;
  } else if (exponent_ >= 0) {
    text += digits_ + std::string(static_cast<std::size_t>(exponent_), '0');
  } else {
    text += digits_.substr(0, static_cast<std::size_t>(point)) + "." +
            digits_.substr(static_cast<std::size_t>(point));
  }
  return text;
}

}  // namespace tubalis
