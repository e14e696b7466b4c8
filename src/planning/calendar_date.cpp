/*
 * Reads and writes calendar days held as std::chrono::year_month_day, and turns a remaining life
 * in years into a day. Parse accepts only the strict RRRR-MM-DD form; ParseTyped also takes the
 * dotted day-first form and names the missing day in its error; FromExcelDay maps a spreadsheet
 * day count. All three reject year 0. PlusDays bounds every result at 9999-12-31, which
 * FromExcelDay and DateAfterYears rely on to return nullopt instead of overflowing.
 */
#include "planning/calendar_date.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/error.h"
#include "common/number_forms.h"

namespace tubalis {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// The last day PlusDays can reach; its room is measured up to here.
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
  // Length and dash positions are checked first so the indexing below stays inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    ThrowNotADate(text);
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(text[i])) ThrowNotADate(text);
  }
  // Built unchecked: month 13 or 31 April only show up as !ok() on the next line.
  const year_month_day ymd{
      std::chrono::year{DigitsValue(text, 0, 4)},
      std::chrono::month{static_cast<unsigned>(DigitsValue(text, 5, 2))},
      std::chrono::day{static_cast<unsigned>(DigitsValue(text, 8, 2))}};
  // Year 0 is a valid proleptic year to the library but no inspection date.
  if (!ymd.ok() || ymd.year() < std::chrono::year{1}) ThrowNotADate(text);
  return CalendarDate(ymd);
}

namespace {

const char* const kMonthNames[] = {
    "styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
    "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};

[[noreturn]] void ThrowNotATypedDate(std::string_view text) {
  throw InputError("„" + std::string(text) +
                   "” nie jest datą w postaci RRRR-MM-DD ani DD.MM.RRRR.");
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<CalendarDate> CalendarDate::FromExcelDay(double day_count) {
  // The range is checked on the double before the cast, so a huge or NaN count never reaches long
  // long.
  if (!std::isfinite(day_count) || day_count < 1 || day_count >= kBeyondEveryDate)
    return std::nullopt;
  // floor drops the time of day: 45292.75 gives day 45292.
  const long long day = static_cast<long long>(std::floor(day_count));
  if (day == 60) return std::nullopt;  // 1900-02-29, which never was
  // Up to day 59 the count starts at 1899-12-31; from day 61 on it is one
  // ahead, for the day it holds in between.
  constexpr year_month_day kDayZero{std::chrono::year{1899},
                                    std::chrono::December,
                                    std::chrono::day{31}};
  // Day 61 becomes 60 days after 1899-12-31, which is 1900-03-01 (January's 31 and February's 28
  // days end at day 59); day 59 stays 59 days after it, 1900-02-28.
  return CalendarDate(kDayZero).PlusDays(day < 60 ? day : day - 1);
}

CalendarDate CalendarDate::ParseTyped(std::string_view typed) {
  // Only spaces are trimmed; a tab makes the text fail both forms.
  std::string_view text = typed;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int year = 0;
  int month = 0;
  int day = 0;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-' &&
      AllDigits(text.substr(0, 4)) && AllDigits(text.substr(5, 2)) &&
      AllDigits(text.substr(8, 2))) {
    year = DigitsValue(text, 0, 4);
    month = DigitsValue(text, 5, 2);
    day = DigitsValue(text, 8, 2);
  } else {
    // Otherwise two dots are needed; with no first dot, second stays npos and the text is
    // rejected.
    const std::size_t first = text.find('.');
    const std::size_t second =
        first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos) ThrowNotATypedDate(typed);
    const std::string_view d = text.substr(0, first);
    const std::string_view m = text.substr(first + 1, second - first - 1);
    const std::string_view y = text.substr(second + 1);
    // Day and month take one or two digits, the year exactly four; an empty part fails AllDigits,
    // so "1..2022" is rejected.
    if (d.size() > 2 || m.size() > 2 || y.size() != 4 || !AllDigits(d) ||
        !AllDigits(m) || !AllDigits(y)) {
      ThrowNotATypedDate(typed);
    }
    year = DigitsValue(y, 0, 4);
    month = DigitsValue(m, 0, m.size());
    day = DigitsValue(d, 0, d.size());
  }
  // The range messages below quote the trimmed text; the format message quotes the text as typed.
  const std::string shown(text);
  if (year < 1) ThrowNotATypedDate(typed);
  // Checked before the day so that kMonthNames[month - 1] and month_day_last below get a month in
  // 1..12.
  if (month < 1 || month > 12) {
    throw InputError("Miesiąca " + std::to_string(month) +
                     " nie ma w kalendarzu (" + shown + ").");
  }
  const year_month_day ymd{std::chrono::year{year},
                           std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) {
    // The month's length for the message, e.g. 28 for February 2023 and 29 for February 2024.
    const unsigned days = static_cast<unsigned>(
        std::chrono::year_month_day_last{
            std::chrono::year{year},
            std::chrono::month_day_last{
                std::chrono::month{static_cast<unsigned>(month)}}}
            .day());
    throw InputError("Dnia " + shown + " nie ma w kalendarzu: " +
                     kMonthNames[month - 1] + " " + std::to_string(year) +
                     " ma " + std::to_string(days) + " dni.");
  }
  return CalendarDate(ymd);
}

std::string CalendarDate::ToString() const {
  char text[16];
  // 16 bytes hold the 10 characters of any year 1..9999 and the terminator.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year(), month(), day());
  return text;
}

std::optional<CalendarDate> CalendarDate::PlusDays(long long days) const {
  assert(days >= 0);
  // Days left to 9999-12-31, e.g. 1 from 9999-12-30; a larger step returns nullopt.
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
  // 1e6 years give 365 242 500 days, past this bound, so nullopt; within it the cast cannot
  // overflow and PlusDays catches days after 9999-12-31.
  if (days > kBeyondEveryDate) return std::nullopt;
  return start.PlusDays(static_cast<long long>(days));
}

}  // namespace tubalis
