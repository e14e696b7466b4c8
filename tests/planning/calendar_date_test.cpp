/*
 * Tests the calendar date type and the functions built on it. `Parse` takes only RRRR-MM-DD and
 * `ParseTyped` also takes DD.MM.RRRR. `FromExcelDay` turns a sheet's 1900 day count into a date,
 * or into nothing. `DateAfterYears` and `YearsBetween` convert between days and mean Gregorian
 * years of 365.2425 days. Every refusal is an `InputError` whose Polish message the tests compare
 * word for word.
 */
#include "planning/calendar_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::RowName;

TEST(CalendarDate, ParsesDaysThatExist) {
  // Each text is a real day from 0001-01-01 to 9999-12-31, so printing the parsed date must give
  // back the same text, with the year padded to four digits.
  for (const char* text :
       {"2024-02-29", "2000-02-29", "2023-02-28", "2023-12-31", "2024-04-30",
        "0001-01-01", "9999-12-31", "1900-03-01"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CalendarDate::Parse(text).ToString(), text);
  }
  // `month` and `day` are compared with unsigned literals, while `year` is compared with a plain
  // int.
  const CalendarDate date = CalendarDate::Parse("2031-07-09");
  EXPECT_EQ(date.year(), 2031);
  EXPECT_EQ(date.month(), 7u);
  EXPECT_EQ(date.day(), 9u);
}

TEST(CalendarDate, RefusesTextThatIsNotADate) {
  // Besides impossible days and year zero, these refuse single-digit fields, other separators,
  // blanks around the text, extra or missing characters and a sign. `Parse` wants exactly four,
  // two and two digits joined by hyphens.
  for (const char* text :
       {"2023-02-29",  // not a leap year
        "1900-02-29",  // a century not divisible by 400
        "2100-02-29",  "2024-04-31",  "2024-06-31", "2024-13-01", "2024-00-10",
        "2024-01-00",  "2024-01-32",  "0000-01-01", "2024-4-1",   "2024/04/01",
        " 2024-04-01", "2024-04-01 ", "",           "20240401",   "2024-04-0a",
        "+024-04-01",  "2024-04-011", "YYYY-MM-DD"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(CalendarDate::Parse(text), InputError);
  }
  // `FAIL` inside the try makes the test fail if `Parse` returns instead of throwing.
  try {
    CalendarDate::Parse("2023-02-29");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "„2023-02-29” nie jest datą w postaci RRRR-MM-DD.");
  }
}

// The window takes both forms an engineer writes, and says which day does
// not exist rather than that the form is wrong.
struct TypedCase {
  const char* name;
  const char* text;
  // A null date marks a case that must throw; a non-null one is the ISO text the input must print
  // as.
  const char* date;     // nullptr: refused
  const char* message;  // the refusal's text
};

class TypedDate : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedDate, TakesBothFormsAndNamesAnImpossibleDay) {
  const TypedCase& c = GetParam();
  if (c.date) {
    EXPECT_EQ(CalendarDate::ParseTyped(c.text).ToString(), c.date);
    return;
  }
  try {
    CalendarDate::ParseTyped(c.text);
    FAIL();
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
}

// The dotted form may use one-digit day and month, and blanks around it are trimmed. An impossible
// day, including day zero, is reported with its month's length, e.g. 31.04.2024 against April
// 2024's 30 days. Month 13 has its own message, and any other shape gets the message naming both
// forms.
INSTANTIATE_TEST_SUITE_P(
    Window, TypedDate,
    testing::Values(
        TypedCase{"Iso", "2022-06-01", "2022-06-01", ""},
        TypedCase{"Dotted", "15.06.2022", "2022-06-15", ""},
        TypedCase{"DottedShort", "1.6.2022", "2022-06-01", ""},
        TypedCase{"Blanks", " 01.06.2022 ", "2022-06-01", ""},
        TypedCase{"LeapDay", "29.02.2024", "2024-02-29", ""},
        TypedCase{"ImpossibleIso", "2023-02-30", nullptr,
                  "Dnia 2023-02-30 nie ma w kalendarzu: luty 2023 ma 28 dni."},
        TypedCase{"ImpossibleDotted", "31.04.2024", nullptr,
                  "Dnia 31.04.2024 nie ma w kalendarzu: kwiecień 2024 ma 30 "
                  "dni."},
        TypedCase{"DayZero", "00.04.2024", nullptr,
                  "Dnia 00.04.2024 nie ma w kalendarzu: kwiecień 2024 ma 30 "
                  "dni."},
        TypedCase{"MonthThirteen", "2024-13-01", nullptr,
                  "Miesiąca 13 nie ma w kalendarzu (2024-13-01)."},
        TypedCase{"Slashes", "15/06/2022", nullptr,
                  "„15/06/2022” nie jest datą w postaci RRRR-MM-DD ani "
                  "DD.MM.RRRR."},
        TypedCase{"TwoDigitYear", "15.06.22", nullptr,
                  "„15.06.22” nie jest datą w postaci RRRR-MM-DD ani "
                  "DD.MM.RRRR."},
        TypedCase{"Empty", "", nullptr,
                  "„” nie jest datą w postaci RRRR-MM-DD ani DD.MM.RRRR."}),
    RowName<TypedCase>);

// Excel's 1900 day count, worked from its rule (day 1 is 1900-01-01, day
// 60 the 29 February 1900 that never was) and checked against Python's
// date(1899, 12, 30) + days from day 61 on.
TEST(CalendarDate, FromExcelDayCountsAsASheetDoes) {
  struct Day {
    double count;
    const char* expected;  // nullptr: no day
  };
  // 45292.75 drops its fraction and gives 2024-01-01. Day 60 is the 29 February 1900 that never
  // was, and 2958466 lies past 9999-12-31. Counts below 1, infinity and NaN give no date rather
  // than an error.
  constexpr Day kDays[] = {
      {1, "1900-01-01"},       {59, "1900-02-28"},
      {60, nullptr},           {61, "1900-03-01"},
      {36526, "2000-01-01"},   {45292, "2024-01-01"},
      {45292.75, "2024-01-01"}, {45418, "2024-05-06"},
      {2958465, "9999-12-31"}, {2958466, nullptr},
      {0.5, nullptr},          {0, nullptr},
      {-3, nullptr},           {INFINITY, nullptr},
      {NAN, nullptr},
  };
  for (const Day& d : kDays) {
    SCOPED_TRACE(d.count);
    const std::optional<CalendarDate> date = CalendarDate::FromExcelDay(d.count);
    if (d.expected == nullptr) {
      EXPECT_FALSE(date);
    } else {
      ASSERT_TRUE(date);
      EXPECT_EQ(date->ToString(), d.expected);
    }
  }
}

struct AfterCase {
  const char* start;
  double years;
  const char* expected;  // nullptr: after 9999-12-31
};

// Days counted by hand: years * 365.2425 rounded down, then walked on the
// calendar.
TEST(DateAfterYears, AddsMeanGregorianYearsRoundedDownToADay) {
  // Worked numbers: 0.5 years is 182.62 days, rounded down to 182, so 2023-01-01 becomes
  // 2023-07-02. 1.5/365.2425 years is 1.5 days, so one day is added. From 9999-12-30, 0.006 years
  // is 2.19 days, that is 2 days, past the last day, so no date. 1e300 years must also give no
  // date rather than overflow.
  const AfterCase cases[] = {
      {"2023-01-01", 0, "2023-01-01"},
      {"2023-01-01", 0.002, "2023-01-01"},   // 0.73 day
      {"2023-01-01", 0.0028, "2023-01-02"},  // 1.02 days
      {"2023-01-01", 0.5, "2023-07-02"},     // 182 days
      {"2023-01-01", 1, "2024-01-01"},       // 365 days
      {"2024-01-01", 1, "2024-12-31"},       // 365 days, a leap year
      {"2024-02-28", 1.0 / 365.2425 * 1.5, "2024-02-29"},
      {"2020-03-15", 10, "2030-03-15"},     // 3652 days, two leap days
      {"2023-06-30", 2.5, "2025-12-29"},    // 913 days
      {"9999-12-30", 0.003, "9999-12-31"},  // 1.09 days
      {"9999-12-30", 0.006, nullptr},       // 2.19 days
      {"2023-01-01", 1e6, nullptr},
      {"2023-01-01", 1e300, nullptr},
  };
  for (const AfterCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + std::to_string(c.years));
    const std::optional<CalendarDate> date =
        DateAfterYears(CalendarDate::Parse(c.start), c.years);
    if (c.expected == nullptr) {
      EXPECT_EQ(date, std::nullopt);
    } else {
      ASSERT_TRUE(date.has_value());
      EXPECT_EQ(date->ToString(), c.expected);
    }
  }
}

// Negative and NaN spans throw; an empty optional is kept for results past the calendar's end.
TEST(DateAfterYears, RefusesYearsThatAreNoSpan) {
  const CalendarDate start = CalendarDate::Parse("2023-01-01");
  EXPECT_THROW(DateAfterYears(start, -1), InputError);
  EXPECT_THROW(DateAfterYears(start, std::nan("")), InputError);
}

TEST(YearsBetween, CountsDaysInMeanGregorianYears) {
  const struct {
    const char* earlier;
    const char* later;
    long long days;
  } cases[] = {
      {"2024-02-28", "2024-03-01", 2},     // the leap day counts
      {"2023-02-28", "2023-03-01", 1},
      {"2021-03-15", "2024-03-15", 1096},  // one leap day between
      {"1999-12-31", "2000-01-01", 1},
      {"2024-03-15", "2021-03-15", -1096},
      {"2024-05-01", "2024-05-01", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " .. " + c.later);
    const CalendarDate a = CalendarDate::Parse(c.earlier);
    const CalendarDate b = CalendarDate::Parse(c.later);
    // `DaysSince` is later minus earlier, so reversed arguments give a negative count.
    EXPECT_EQ(b.DaysSince(a), c.days);
    // Compared exactly, so `YearsBetween` must divide the signed day count by 365.2425 and do
    // nothing else.
    EXPECT_EQ(YearsBetween(a, b), static_cast<double>(c.days) / 365.2425);
  }
}

}  // namespace
}  // namespace tubalis
