// The number forms of the calculation trails (the defect's and its
// tolerance part): the screen's forms with the locale's decimal mark, in
// UTF-8. One place, so that a change of their parameters is one edit.
#ifndef TUBALIS_METHODS_TRAIL_NUMBERS_H_
#define TUBALIS_METHODS_TRAIL_NUMBERS_H_

#include <string>

#include "common/codepage.h"
#include "common/number_forms.h"
#include "methods/exceedance.h"

namespace tubalis {

class TrailNumbers {
 public:
  // Significant digits at most: enough that no length of a pipeline
  // reaches the exponent form.
  static constexpr int kPrecision = 15;

  explicit TrailNumbers(char decimal) : decimal_(decimal) {}

  // The screen's forms return Windows-1250 bytes (the decimal mark may be
  // one); the trail is UTF-8.
  std::string Fixed(double x, int digits) const {
    return Cp1250ToUtf8(FormatFixed(
        x, {.precision = kPrecision, .digits = digits, .decimal = decimal_}));
  }
  std::string General(double x) const {
    return Cp1250ToUtf8(FormatGeneral(x, decimal_));
  }
  // At most `digits` decimals, trailing zeros dropped: a value as entered
  // stays as it was typed ("9,525", "1234,5"), one converted from other
  // units loses its tail ("12739,64" rather than "12739,6390368").
  std::string Short(double x, int digits) const {
    std::string text = Fixed(x, digits);
    const std::size_t mark = text.find(decimal_);
    if (mark == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.size() == mark + 1) text.pop_back();
    return text;
  }
  // A probability in scientific form: "3,2·10⁻⁵".
  std::string Probability(double p) const { return PoeText(p, decimal_); }
  char decimal() const { return decimal_; }

 private:
  char decimal_;
};

}  // namespace tubalis

#endif  // TUBALIS_METHODS_TRAIL_NUMBERS_H_
