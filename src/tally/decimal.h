// Decimal numbers held exactly as written, so that a unit conversion by an
// exact factor (25.4 mm to the inch, 0.3048 m to the foot) and a depth in
// per cent of a wall give the double nearest the true value, as if the
// converted number had been written in the report.
#ifndef TUBALIS_TALLY_DECIMAL_H_
#define TUBALIS_TALLY_DECIMAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tubalis {

// ±digits × 10^exponent; `digits` has no leading zeros ("" for zero).
class Decimal {
 public:
  Decimal() = default;

  // [+|-] digits [mark digits] [(E|e) [+|-] digits], at least one mantissa
  // digit; `mark` is '.' or ','. Anything else, blanks included, is no
  // number.
  //   Parse("1.5E2", '.') -> 150, Parse("-.5", '.') -> -0.5,
  //   Parse("12,5", ',') -> 12.5, Parse("12,5", '.') / ("1e") / ("inf") ->
  //   nullopt
  static std::optional<Decimal> Parse(std::string_view text, char mark);

  // An exact decimal constant of the program, e.g. Constant("25.4").
  static Decimal Constant(std::string_view text);

  // The exact product.
  //   Constant("0.344").Times(Constant("25.4")) -> 8.7376
  Decimal Times(const Decimal& other) const;

  // The value times 10^power, exact.
  Decimal Scaled(int power) const;

  // The double nearest the value (ties to even); a value below the smallest
  // double becomes a zero of its sign, one beyond the largest is nullopt.
  //   8.7376 -> 8.7376 (nearest double), 1e-400 -> 0, 1e400 -> nullopt
  std::optional<double> ToDouble() const;

  // The whole number nearest the value, a half rounded away from zero;
  // nullopt beyond ±10^15.
  //   12599.9999999999712 -> 12600, -2.5 -> -3
  std::optional<int64_t> RoundToInteger() const;

  bool IsNegative() const { return negative_ && !digits_.empty(); }
  bool IsZero() const { return digits_.empty(); }

  // Compares the values, exactly.
  //   Constant("1.50").Compare(Constant("1.5")) -> 0
  int Compare(const Decimal& other) const;

  // The value in plain or exponent form with a point, for messages.
  std::string ToString() const;

 private:
  void Normalise();

  bool negative_ = false;
  std::string digits_;    // most significant first
  int64_t exponent_ = 0;  // of the last digit
};

}  // namespace tubalis

#endif  // TUBALIS_TALLY_DECIMAL_H_
