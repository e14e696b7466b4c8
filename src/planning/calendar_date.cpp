#include "planning/calendar_date.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr year_month_day kLastDay{std::chrono::year{9999},
                                  std::chrono::December, std::chrono::day{31}};
// More days than lie between 0001-01-01 and 9999-12-31 (3 652 058).
constexpr double kBeyondEveryDate = 4e6;

[[noreturn]] void ThrowNotADate(std::string_view text) {
  throw InputError("„" + std::string(text) +
                   "” nie jest datą w postaci RRRR-MM-DD.");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits text[from, from + count) as a number; the caller has checked them.
int DigitsValue(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

CalendarDate CalendarDate::Parse(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    ThrowNotADate(text);
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(text[i])) ThrowNotADate(text);
  }
  const year_month_day ymd{
      std::chrono::year{DigitsValue(text, 0, 4)},
      std::chrono::month{static_cast<unsigned>(DigitsValue(text, 5, 2))},
      std::chrono::day{static_cast<unsigned>(DigitsValue(text, 8, 2))}};
  // Year 0 is a valid proleptic year to the library but no inspection date.
  if (!ymd.ok() || ymd.year() < std::chrono::year{1}) ThrowNotADate(text);
  return CalendarDate(ymd);
}

std::string CalendarDate::ToString() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year(), month(), day());
  return text;
}

std::optional<CalendarDate> CalendarDate::PlusDays(long long days) const {
  assert(days >= 0);
  const long long room = (sys_days(kLastDay) - sys_days(ymd_)).count();
  if (days > room) return std::nullopt;
  return CalendarDate(year_month_day(sys_days(ymd_) + std::chrono::days(days)));
}

long long CalendarDate::DaysSince(const CalendarDate& earlier) const {
  return (sys_days(ymd_) - sys_days(earlier.ymd_)).count();
}

double YearsBetween(const CalendarDate& earlier, const CalendarDate& later) {
  return static_cast<double>(later.DaysSince(earlier)) / kDaysPerYear;
}

std::optional<CalendarDate> DateAfterYears(const CalendarDate& start,
                                           double years) {
  if (!std::isfinite(years) || years < 0) {
    throw InputError("Liczba lat " + FormatGeneral(years) +
                     " nie pozwala wyznaczyć daty.");
  }
  // Compared as a double first: a life of 1e300 years has no day count.
  const double days = std::floor(years * kDaysPerYear);
  if (days > kBeyondEveryDate) return std::nullopt;
  return start.PlusDays(static_cast<long long>(days));
}

}  // namespace tubalis
