/*
 * Reads a field's text into a number with the user's decimal separator, and formats and checks
 * pressures for a field of at most two whole digits and one decimal.
 */
#include "ui/field_value.h"

#include <charconv>
#include <cstddef>

#include "common/codepage.h"
#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowUnreadable(const std::string& cp1250_text) {
  throw InputError("'" + Cp1250ToUtf8(cp1250_text) +
                   "' is not a valid floating point value");
}

}  // namespace

double ReadFieldValue(const std::string& text, char separator) {
  std::size_t begin = text.find_first_not_of(' ');
  // An empty or all-space text is unreadable.
  if (begin == std::string::npos) ThrowUnreadable(text);
  std::size_t end = text.find_last_not_of(' ') + 1;

  // Rebuilt with a point so that the conversion never depends on the C
  // library's locale; an emptied field ("  , ") is a lone separator and
  // stands for 0, as the user has taken every digit away.
  std::string plain = "0";
  bool seen_separator = false;
  for (std::size_t i = begin; i < end; ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      plain += c;
    } else if (c == separator && !seen_separator) {
      seen_separator = true;
      plain += '.';
    } else {
      ThrowUnreadable(text);
    }
  }
  // With ',' the text " 12,5 " becomes "012.5" and 12.5; a trailing separator, as in "3,", gets a
  // 0 and becomes "03.0".
  if (plain.back() == '.') plain += '0';

  double value = 0;
  auto [ptr, ec] =
      std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || ptr != plain.data() + plain.size()) {
    ThrowUnreadable(text);
  }
  return value;
}

std::string FormatPressureField(double pressure, char separator) {
  std::string text = FormatGeneral(pressure, separator);
  // A text under three characters, such as "5", gains the separator and a zero: "5,0".
  if (text.size() < 3) {
    text += separator;
    text += '0';
  }
  return text;
}

bool PressureFitsField(double pressure) {
  const std::string text = FormatPressureField(pressure, '.');
  const std::size_t point = text.find('.');
  const std::size_t whole = point == std::string::npos ? text.size() : point;
  const std::size_t decimals =
      point == std::string::npos ? 0 : text.size() - point - 1;
  // Checked on the point form: "12.5" fits, while "100.0" (three whole digits) and "7.25" (two
  // decimals) do not, and a '-' fails the digit check below.
  if (whole < 1 || whole > 2 || decimals > 1) return false;
  for (const char c : text) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace tubalis
