// A calendar day (proleptic Gregorian, years 1 to 9999) written YYYY-MM-DD,
// and the repair date a remaining life in years leads to.
#ifndef TUBALIS_PLANNING_CALENDAR_DATE_H_
#define TUBALIS_PLANNING_CALENDAR_DATE_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tubalis {

class CalendarDate {
 public:
  // Exactly four digits, '-', two digits, '-', two digits, naming a day
  // that exists (leap years: every fourth, not centuries unless divisible
  // by 400).
  //   "2024-02-29" -> 2024-02-29
  //   "2000-02-29" -> 2000-02-29
  //   "2023-02-29", "1900-02-29", "2024-04-31", "2024-13-01",
  //   "0000-01-01", "2024-4-1", "2024/04/01", " 2024-04-01", ""
  //     -> throw InputError "„2023-02-29” nie jest datą w postaci
  //        RRRR-MM-DD."
  static CalendarDate Parse(std::string_view text);

  // A date as the user types it in the window: "RRRR-MM-DD" or
  // "DD.MM.RRRR" (one-digit day and month allowed there, blanks around
  // dropped); a day that does not exist is told as such.
  //   "2022-06-01", "1.6.2022", " 01.06.2022 " -> 2022-06-01
  //   "2023-02-30" -> throw InputError "Dnia 2023-02-30 nie ma w
  //     kalendarzu: luty 2023 ma 28 dni."
  //   "31.04.2024" -> "Dnia 31.04.2024 nie ma w kalendarzu: kwiecień 2024
  //     ma 30 dni."
  //   "2024-13-01" -> "Miesiąca 13 nie ma w kalendarzu (2024-13-01)."
  //   "15/06/2022", "" -> "„15/06/2022” nie jest datą w postaci RRRR-MM-DD
  //     ani DD.MM.RRRR."
  static CalendarDate ParseTyped(std::string_view text);

  // The day a number in a cell formatted as a date stands for, in Excel's
  // 1900 day count (day 1 is 1900-01-01; the count holds a 29 February 1900
  // the calendar does not have, as day 60). A fraction (the time of day) is
  // dropped. nullopt for day 60, below 1, beyond 9999-12-31 or not finite.
  //   1 -> 1900-01-01, 59 -> 1900-02-28, 61 -> 1900-03-01,
  //   45292 -> 2024-01-01, 45292.75 -> 2024-01-01; 60, 0, -3 -> nullopt
  static std::optional<CalendarDate> FromExcelDay(double day_count);

  // Parse(text).ToString() == text for every valid text.
  std::string ToString() const;

  int year() const { return static_cast<int>(ymd_.year()); }
  unsigned month() const { return static_cast<unsigned>(ymd_.month()); }
  unsigned day() const { return static_cast<unsigned>(ymd_.day()); }

  // `days` (>= 0) later; nullopt when that falls after 9999-12-31.
  //   2024-02-28 + 1 -> 2024-02-29;  2023-12-31 + 1 -> 2024-01-01
  std::optional<CalendarDate> PlusDays(long long days) const;

  // Days from `earlier` to this day, negative when this one is earlier.
  //   2024-03-01.DaysSince(2024-02-28) -> 2
  long long DaysSince(const CalendarDate& earlier) const;

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;

 private:
  explicit CalendarDate(std::chrono::year_month_day ymd) : ymd_(ymd) {}
  std::chrono::year_month_day ymd_;
};

// Length of the mean Gregorian year in days.
constexpr double kDaysPerYear = 365.2425;

// The day `years` (finite, >= 0) after `start`: years * 365.2425 days,
// rounded down to a whole day, so the date never falls after the moment the
// years end. nullopt when it falls after 9999-12-31.
//   2023-01-01 + 1    -> 2024-01-01  (365 days)
//   2024-01-01 + 1    -> 2024-12-31  (365 days in a leap year)
//   2020-03-15 + 10   -> 2030-03-15  (3652 days, two leap days between)
//   2023-01-01 + 0.5  -> 2023-07-02  (182 days)
//   2023-01-01 + 0.002 -> 2023-01-01 (0.73 day)
//   2023-01-01 + 1e6  -> nullopt
// Throws InputError for negative or non-finite years.
std::optional<CalendarDate> DateAfterYears(const CalendarDate& start,
                                           double years);

// Years between two inspection dates, counted in mean Gregorian years:
// days / 365.2425, negative when `later` is the earlier one.
//   2021-03-15 .. 2024-03-15 -> 1096 / 365.2425 = 3.0007 years
double YearsBetween(const CalendarDate& earlier, const CalendarDate& later);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_CALENDAR_DATE_H_
