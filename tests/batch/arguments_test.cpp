// The batch command's arguments and locale, in process: what a command line
// turns into, what it is refused with, and the chart texts' separator.
#include "batch/arguments.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "row_name.h"

namespace tubalis {
namespace {

// Builds a real argv for the parser: argv[0] is a fixed program path, so the test's arguments
// start at argv[1] as they would in a process. The pointers come from `args`' own strings, which
// outlive the call.
ParsedArguments Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/usr/bin/tubalis-batch"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // The count comes from the vector, so it stays in step with the pointers pushed; an empty `args`
  // gives argc 1, which the NoArgumentAtAll row relies on.
  return ParseBatchArguments(static_cast<int>(argv.size()), argv.data());
}

using test_support::RowName;

// One accepted command line and what the parser must make of it. `name` is handed to RowName, the
// name generator of the instantiation below.
struct AcceptedCase {
  const char* name;
  std::vector<std::string> args;
  // The SMYS the options must hold; the rows that give no --smys expect 360.
  double smys;
  // Empty when the row gives no --maop; the options then carry no MAOP at all rather than a
  // number.
  std::optional<double> maop;
  // The positional arguments in the order typed. Duplicates and names starting with dashes after
  // "--" are kept as given.
  std::vector<std::string> files;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// An accepted line returns options with status 0 and writes nothing to either stream. Output and
// status are checked too, so a parser that also printed something would fail.
TEST_P(AcceptedCommandLine, GivesTheOptionsOfARun) {
  const AcceptedCase& c = GetParam();
  const ParsedArguments parsed = Parse(c.args);
  // ASSERT, not EXPECT: the lines below dereference `options`. The parser's error text is streamed
  // so a failing row shows why it was refused.
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  EXPECT_EQ(parsed.exit_status, 0);
  EXPECT_EQ(parsed.out, "");
  EXPECT_EQ(parsed.err, "");
  // Exact comparison of doubles: the parsed value must be the same double the compiler gives the
  // literal, e.g. "415.5" and 415.5.
  EXPECT_EQ(parsed.options->smys, c.smys);
  EXPECT_EQ(parsed.options->maop, c.maop);
  EXPECT_EQ(parsed.options->files, c.files);
}

// Accepted forms: a value after a blank or after '=', with a point or a comma; options before,
// between and after files; a repeated option keeps its last value; "--" turns everything after it
// into file names, even "--smys=".
INSTANTIATE_TEST_SUITE_P(
    Rows, AcceptedCommandLine,
    testing::Values(
        AcceptedCase{"FileAloneTakesTheDefaults", {"a.txt"}, 360.0, std::nullopt,
                     {"a.txt"}},
        AcceptedCase{"ValuesAfterABlankWithPointOrComma",
                     {"--smys", "415.5", "--maop", "7,5", "a.txt"}, 415.5, 7.5,
                     {"a.txt"}},
        AcceptedCase{"ValuesAfterEquals",
                     {"--smys=415", "--maop=7.5", "a.txt", "b.txt"}, 415.0, 7.5,
                     {"a.txt", "b.txt"}},
        AcceptedCase{"OptionsBetweenAndAfterFiles",
                     {"a.txt", "--smys", "300", "b.txt", "--maop", "6"}, 300.0,
                     6.0, {"a.txt", "b.txt"}},
        AcceptedCase{"RepeatedOptionKeepsItsLastValue",
                     {"--smys", "300", "--maop", "5", "--smys", "415", "a.txt"},
                     415.0, 5.0, {"a.txt"}},
        AcceptedCase{"RepeatedFileIsProcessedTwice", {"a.txt", "a.txt"}, 360.0,
                     std::nullopt, {"a.txt", "a.txt"}},
        AcceptedCase{"DoubleDashMakesTheRestFiles",
                     {"--maop", "6", "--", "--smys", "-x.txt", "--smys="}, 360.0,
                     6.0, {"--smys", "-x.txt", "--smys="}},
        AcceptedCase{"FileNameBytesAreKept",
                     {"dane/ruroci\xC4\x85g \xB3.txt"}, 360.0, std::nullopt,
                     {"dane/ruroci\xC4\x85g \xB3.txt"}}),
    RowName<AcceptedCase>);

// One refused command line and the whole of standard error expected for it.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  // The full text of standard error: the program name prefix, the message and the trailing
  // newline, compared exactly.
  const char* err;
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

// A refusal returns no options and status 2, writes nothing to standard output and exactly the
// row's line to standard error.
TEST_P(RefusedCommandLine, EndsWithStatus2AndOneLineNamingTheFault) {
  const RefusedCase& c = GetParam();
  const ParsedArguments parsed = Parse(c.args);
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_EQ(parsed.exit_status, 2);
  EXPECT_EQ(parsed.out, "");
  EXPECT_EQ(parsed.err, c.err);
}

// "--smys=" takes the empty text as its value, so the following "300" becomes a file name and the
// empty value is refused. A bad value is named even when the file is missing too. An option with
// one dash is unknown, not a short form. --years must be positive and needs --previous;
// --previous-date needs --date and must be earlier than it.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedCommandLine,
    testing::Values(
        RefusedCase{"LettersForSmys", {"--smys", "abc", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --smys: 'abc'\n"},
        RefusedCase{"NegativeMaop", {"--maop", "-1", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --maop: '-1'\n"},
        RefusedCase{"LastOfRepeatedValuesIsBad",
                    {"--smys", "300", "--smys", "3x", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --smys: '3x'\n"},
        RefusedCase{"NothingAfterEquals", {"--smys=", "300", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --smys: ''\n"},
        RefusedCase{"NoArgumentAtAll", {},
                    "tubalis-batch: nie podano pliku danych (zob. --help)\n"},
        RefusedCase{"OptionsWithoutAFile", {"--smys", "300", "--maop", "6"},
                    "tubalis-batch: nie podano pliku danych (zob. --help)\n"},
        RefusedCase{"BadValueIsNamedBeforeTheMissingFile", {"--maop", "7.5.1"},
                    "tubalis-batch: niepoprawna wartość --maop: '7.5.1'\n"},
        RefusedCase{"UnknownOption", {"--x", "a.txt"},
                    "tubalis-batch: nieznana opcja '--x' (zob. --help)\n"},
        RefusedCase{"LongOptionWithOneDash", {"-smys", "300", "a.txt"},
                    "tubalis-batch: nieznana opcja '-smys' (zob. --help)\n"},
        RefusedCase{"OptionWithoutItsValueAtTheEnd", {"a.txt", "--maop"},
                    "tubalis-batch: brak wartości opcji --maop\n"},
        // Comparison with the previous run: the years between the runs are
        // needed once, and positive.
        RefusedCase{"PreviousWithoutYears", {"--previous", "s.csv", "a.txt"},
                    "tubalis-batch: --previous wymaga --years albo "
                    "--previous-date z --date\n"},
        RefusedCase{"ZeroYears", {"--previous", "s.csv", "--years", "0", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --years: '0' (liczba "
                    "lat musi być dodatnia)\n"},
        RefusedCase{"NegativeYears",
                    {"--previous", "s.csv", "--years", "-2", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --years: '-2' (liczba "
                    "lat musi być dodatnia)\n"},
        RefusedCase{"PreviousDateNotEarlier",
                    {"--previous", "s.csv", "--previous-date", "2024-03-15",
                     "--date", "2024-03-15", "a.txt"},
                    "tubalis-batch: data z --previous-date (2024-03-15) nie "
                    "jest wcześniejsza niż data z --date (2024-03-15)\n"},
        RefusedCase{"PreviousDateWithoutDate",
                    {"--previous", "s.csv", "--previous-date", "2021-03-15",
                     "a.txt"},
                    "tubalis-batch: --previous-date wymaga --date\n"},
        RefusedCase{"YearsAndPreviousDate",
                    {"--previous", "s.csv", "--years", "3", "--previous-date",
                     "2021-03-15", "--date", "2024-03-15", "a.txt"},
                    "tubalis-batch: podaj --years albo --previous-date, nie "
                    "obie\n"},
        RefusedCase{"YearsWithoutPrevious", {"--years", "3", "a.txt"},
                    "tubalis-batch: --years wymaga --previous\n"},
        RefusedCase{"NegativeLeastGrowth",
                    {"--previous", "s.csv", "--years", "3", "--min-growth",
                     "-0.1", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --min-growth: "
                    "'-0.1'\n"}),
    RowName<RefusedCase>);

// Several earlier runs: each dated, the current run dated, no years.
INSTANTIATE_TEST_SUITE_P(
    SeveralRuns, RefusedCommandLine,
    testing::Values(
        RefusedCase{"YearsBesideSeveralRuns",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "b.csv@2015-05-20", "--years", "7", "--date",
                     "2022-09-01", "c.csv"},
                    "tubalis-batch: --years nie działa przy kilku --previous: "
                    "daty przebiegów podaje się jako PLIK@RRRR-MM-DD\n"},
        RefusedCase{"PreviousDateBesideSeveralRuns",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "b.csv@2015-05-20", "--previous-date", "2015-05-20",
                     "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: --previous-date nie działa przy kilku "
                    "--previous: daty przebiegów podaje się jako "
                    "PLIK@RRRR-MM-DD\n"},
        RefusedCase{"RunWithoutDate",
                    {"--previous", "a.csv@2007-06-01", "--previous", "b.csv",
                     "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: kilka --previous wymaga daty każdego "
                    "przebiegu: 'b.csv' (oczekiwano PLIK@RRRR-MM-DD)\n"},
        RefusedCase{"SeveralRunsWithoutDate",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "b.csv@2015-05-20", "c.csv"},
                    "tubalis-batch: --previous z datą przebiegu wymaga --date "
                    "(daty bieżącej inspekcji)\n"},
        RefusedCase{"EmptyDate",
                    {"--previous", "a.csv@2007-06-01", "--previous", "b.csv@",
                     "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: niepoprawna data w --previous: 'b.csv@' "
                    "(oczekiwano PLIK@RRRR-MM-DD)\n"},
        RefusedCase{"BadDate",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "b.csv@2015-13-01", "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: niepoprawna data w --previous: "
                    "'b.csv@2015-13-01' (oczekiwano PLIK@RRRR-MM-DD)\n"},
        RefusedCase{"SameRunTwice",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "a.csv@2015-05-20", "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: przebieg 'a.csv' podany w --previous "
                    "dwukrotnie\n"},
        RefusedCase{"SameDate",
                    {"--previous", "a.csv@2015-05-20", "--previous",
                     "b.csv@2015-05-20", "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: przebiegi 'a.csv' i 'b.csv' mają tę samą "
                    "datę 2015-05-20\n"},
        RefusedCase{"RunAfterTheCurrentOne",
                    {"--previous", "a.csv@2007-06-01", "--previous",
                     "b.csv@2023-05-20", "--date", "2022-09-01", "c.csv"},
                    "tubalis-batch: data przebiegu 'b.csv' (2023-05-20) nie "
                    "jest wcześniejsza niż data z --date (2022-09-01)\n"}),
    RowName<RefusedCase>);

// Earlier runs given as FILE@DATE are sorted by date, whatever order they are typed in; an option
// such as --json between them does not break the list.
TEST(ParseBatchArguments, TakesSeveralEarlierRunsSortedByDate) {
  const ParsedArguments parsed =
      Parse({"--previous", "b.csv@2015-05-20", "--json", "--previous",
             "dir@x/a.csv@2007-06-01", "--date", "2022-09-01", "c.csv"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  const BatchOptions& o = *parsed.options;
  ASSERT_EQ(o.earlier.size(), 2u);
  // Only the text after the last '@' is taken as the date, so "dir@x/a.csv@2007-06-01" keeps the
  // path "dir@x/a.csv".
  EXPECT_EQ(o.earlier[0].path, "dir@x/a.csv");
  EXPECT_EQ(o.earlier[0].date, "2007-06-01");
  EXPECT_EQ(o.earlier[1].path, "b.csv");
  EXPECT_EQ(o.earlier[1].date, "2015-05-20");
  // Each earlier run's years are counted from its own date to the --date of the current
  // inspection.
  EXPECT_EQ(o.earlier[0].years,
            YearsBetween(CalendarDate::Parse("2007-06-01"),
                         CalendarDate::Parse("2022-09-01")));
  // The newest earlier run is the previous run of a single comparison.
  EXPECT_EQ(o.previous, "b.csv");
  // The newest earlier run also fills the single-comparison fields `previous` and `years`, so the
  // code that reads only those still sees the closest run.
  EXPECT_EQ(o.years, o.earlier[1].years);
  EXPECT_EQ(o.files, std::vector<std::string>{"c.csv"});
  // A file name whose '@' part is no date is the file name.
  const ParsedArguments named =
      Parse({"--previous", "stary@kopia.csv", "--years", "3", "c.csv"});
  // "kopia.csv" after the '@' is no date, so the whole text is the path. With one run and no date,
  // --years is allowed and the run's date stays empty.
  ASSERT_TRUE(named.options.has_value()) << named.err;
  EXPECT_EQ(named.options->previous, "stary@kopia.csv");
  ASSERT_EQ(named.options->earlier.size(), 1u);
  EXPECT_FALSE(named.options->earlier[0].date.has_value());
}

// The defaults first, then every plan option set at once, and the two parses compared.
TEST(ParseBatchArguments, TakesThePlanOptions) {
  ParsedArguments parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_EQ(parsed.options->interaction, InteractionRule::kDnv);
  EXPECT_EQ(parsed.options->growth_mm_per_year, 0.4);
  EXPECT_FALSE(parsed.options->date.has_value());
  EXPECT_FALSE(parsed.options->xlsx);
  EXPECT_FALSE(parsed.options->json);
  // --growth accepts 0, unlike --years. 2024-02-29 is a real leap day; the batch tests refuse
  // 2023-02-29.
  parsed = Parse({"--interaction", "none", "--growth=0", "--date",
                  "2024-02-29", "--xlsx", "--json", "a.txt"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  EXPECT_EQ(parsed.options->interaction, InteractionRule::kNone);
  EXPECT_EQ(parsed.options->growth_mm_per_year, 0.0);
  EXPECT_EQ(parsed.options->date, CalendarDate::Parse("2024-02-29"));
  EXPECT_TRUE(parsed.options->xlsx);
  EXPECT_TRUE(parsed.options->json);
}

// The comparison defaults, then years typed directly, then years derived from two dates.
TEST(ParseBatchArguments, TakesTheComparisonOptions) {
  ParsedArguments parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_FALSE(parsed.options->previous.has_value());
  // The least growth rate defaults to 0.1 mm per year even when no previous run is given.
  EXPECT_EQ(parsed.options->min_growth_mm_per_year, 0.1);

  // "3,5" after --years is read with the comma as 3.5, like the MPa values.
  parsed = Parse({"--json", "--previous", "stary.csv", "--years", "3,5",
                  "nowy.csv"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  EXPECT_EQ(parsed.options->previous, "stary.csv");
  EXPECT_EQ(parsed.options->years, 3.5);
  EXPECT_EQ(parsed.options->min_growth_mm_per_year, 0.1);
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"nowy.csv"});

  // 2021-03-15 to 2024-03-15: 1096 days, a leap day between.
  parsed = Parse({"--previous=stary.csv", "--previous-date", "2021-03-15",
                  "--date", "2024-03-15", "--min-growth", "0", "nowy.csv"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  // Years are days divided by 365.2425 and must equal that exactly: 1096 / 365.2425 is about
  // 3.00075, not 3.
  EXPECT_EQ(parsed.options->years, 1096 / 365.2425);
  EXPECT_EQ(parsed.options->min_growth_mm_per_year, 0.0);
}

// A version flag is answered even with a file after it. The parser returns no options, so no file
// is processed, and the status is 0.
TEST(ParseBatchArguments, PrintsTheVersion) {
  for (const char* flag : {"--version", "-v"}) {
    SCOPED_TRACE(flag);
    const ParsedArguments parsed = Parse({flag, "a.txt"});
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.exit_status, 0);
    // TUBALIS_VERSION is a string literal macro, glued to the program name with one blank and
    // ended by a newline.
    EXPECT_EQ(parsed.out, std::string("tubalis-batch ") + TUBALIS_VERSION + "\n");
    EXPECT_EQ(parsed.err, "");
  }
}

// --help returns no options and status 0. The text goes to standard output in Polish, and nothing
// goes to standard error.
TEST(ParseBatchArguments, PrintsThePolishHelpOfEveryOption) {
  const ParsedArguments parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_EQ(parsed.exit_status, 0);
  EXPECT_EQ(parsed.err, "");
  const std::string& help = parsed.out;
  // Each fragment must appear somewhere in the help; neither order nor layout is checked.
  for (const char* text :
       {"Użycie: tubalis-batch [OPCJE] PLIK...\n", "--smys MPA",
        "granica plastyczności SMYS w MPa (domyślnie 360)", "--maop MPA",
        "ciśnienie operacyjne MAOP w MPa", "-h,--help", "-v,--version",
        "PLIK", "plik danych inspekcji (*.txt)", "Opcje:", "Argumenty:"}) {
    // On a miss, both the fragment and the whole help are printed so the difference can be seen.
    EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
  }
  // Nothing of the parser's own English may reach the engineer.
  for (const char* word : {"Usage", "OPTIONS", "Options", "Positionals",
                           "TEXT", "REQUIRED", "Print", "Display"}) {
    // Any of these words in the help fails the test, whatever option it comes from.
    EXPECT_EQ(help.find(word), std::string::npos) << word << "\n" << help;
  }
}

// One text given to ParseMpa and the number it must give, or nothing when the text is refused.
struct MpaCase {
  const char* name;
  const char* text;
  std::optional<double> expected;
};

class ParseMpaRow : public testing::TestWithParam<MpaCase> {};

// Only ParseMpa's return value is checked; it has no error text.
TEST_P(ParseMpaRow, ReadsDecimalNumbersWithPointOrComma) {
  EXPECT_EQ(ParseMpa(GetParam().text), GetParam().expected);
}

// Accepted: digits with at most one point or comma, either side of it may be empty but not both.
// Refused: signs, blanks on either side, exponents, a second separator, a separator alone, letters
// and "inf". "415.1" must give exactly the double of the literal.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseMpaRow,
    testing::Values(MpaCase{"Whole", "360", 360.0},
                    MpaCase{"Comma", "7,5", 7.5},
                    MpaCase{"Point", "7.5", 7.5},
                    MpaCase{"NoWholePart", ",5", 0.5},
                    MpaCase{"NoFraction", "8.", 8.0},
                    MpaCase{"Zero", "0", 0.0},
                    MpaCase{"NearestDouble", "415.1", 415.1},
                    MpaCase{"Empty", "", std::nullopt},
                    MpaCase{"Minus", "-1", std::nullopt},
                    MpaCase{"Plus", "+1", std::nullopt},
                    MpaCase{"LeadingBlank", " 7", std::nullopt},
                    MpaCase{"TrailingBlank", "7 ", std::nullopt},
                    MpaCase{"Exponent", "1e3", std::nullopt},
                    MpaCase{"TwoSeparators", "7,5,1", std::nullopt},
                    MpaCase{"SeparatorAlone", ".", std::nullopt},
                    MpaCase{"Letters", "abc", std::nullopt},
                    MpaCase{"Infinity", "inf", std::nullopt}),
    RowName<MpaCase>);

// The locale variables as the user's shell sets them; unset when null.
struct LocaleCase {
  // The row's name for RowName.
  const char* name;
  // Each variable's value to set, or null to unset it. LC_ALL outranks LC_NUMERIC, which outranks
  // LANG, as the AllOverridesNumbers row shows.
  const char* lc_all;
  const char* lc_numeric;
  const char* lang;
  // The separator UserDecimalSeparator must report for this environment.
  char expected;
};

// The rows change the process environment. The fixture saves the three variables before each row
// and puts them back after, so later tests see the environment they started with.
class UserDecimalSeparatorRow : public testing::TestWithParam<LocaleCase> {
 protected:
  // Each value is copied into a std::string at once, because the pointer getenv returns may no
  // longer be valid after a later setenv or unsetenv. An unset variable is saved as nullopt so
  // TearDown can unset it again.
  void SetUp() override {
    for (const char* variable : kVariables) {
      const char* value = ::getenv(variable);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // `saved_` is filled in the order of kVariables, so the same index restores the same variable.
    for (size_t i = 0; i < std::size(kVariables); ++i) Set(kVariables[i], saved_[i]);
  }
  // Overwrite flag 1: a variable that already holds a value gets the new one. An empty optional
  // removes the variable instead of setting it to "".
  static void Set(const char* variable, std::optional<std::string> value) {
    if (value) {
      ::setenv(variable, value->c_str(), 1);
    } else {
      ::unsetenv(variable);
    }
  }
  // A null pointer means the variable is unset; the std::optional overload does the work.
  static void Set(const char* variable, const char* value) {
    Set(variable, value ? std::optional<std::string>(value) : std::nullopt);
  }

  // Both the save and the restore loop walk this list, so its order pairs each variable with its
  // saved value.
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  // One entry per kVariables entry, nullopt for a variable that was unset.
  std::vector<std::optional<std::string>> saved_;
};

// All three variables are set or unset on every row, so nothing from the environment the tests
// started with leaks into a row.
TEST_P(UserDecimalSeparatorRow, ComesFromTheEnvironmentAndLeavesTheProcessInC) {
  const LocaleCase& c = GetParam();
  Set("LC_ALL", c.lc_all);
  Set("LC_NUMERIC", c.lc_numeric);
  Set("LANG", c.lang);
  EXPECT_EQ(UserDecimalSeparator(), c.expected);
  // strtod, printf and the libraries on them keep the point.
  EXPECT_STREQ(::setlocale(LC_ALL, nullptr), "C");
  // With the C locale, strtod reads "2.5" whole. Under a comma locale it would stop at the point
  // and give 2.
  EXPECT_EQ(::strtod("2.5", nullptr), 2.5);
}

// The Polish rows need pl_PL.UTF-8 installed on the machine, because a locale that is not
// installed gives '.', as the NotInstalled row shows. "C.UTF-8" counts as C. With nothing set, the
// separator is '.'.
INSTANTIATE_TEST_SUITE_P(
    Rows, UserDecimalSeparatorRow,
    testing::Values(
        LocaleCase{"PolishForAll", "pl_PL.UTF-8", nullptr, nullptr, ','},
        LocaleCase{"C", "C", nullptr, nullptr, '.'},
        LocaleCase{"CUtf8", "C.UTF-8", nullptr, nullptr, '.'},
        LocaleCase{"PolishNumbersOnly", nullptr, "pl_PL.UTF-8", "C", ','},
        LocaleCase{"PolishLanguage", nullptr, nullptr, "pl_PL.UTF-8", ','},
        LocaleCase{"AllOverridesNumbers", "C", "pl_PL.UTF-8", nullptr, '.'},
        LocaleCase{"NotInstalled", "xx_XX.UTF-8", nullptr, nullptr, '.'},
        LocaleCase{"NothingSet", nullptr, nullptr, nullptr, '.'}),
    RowName<LocaleCase>);


// The options of the methods beside the assessment: --json, --smts, --explain.
TEST(ParseBatchArguments, TakesTheMethodOptions) {
  // The defaults: no JSON, and SMTS and --explain absent rather than zero.
  ParsedArguments parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_FALSE(parsed.options->json);
  EXPECT_EQ(parsed.options->smts, std::nullopt);
  EXPECT_EQ(parsed.options->explain, std::nullopt);
  // --explain given after the file with '='; SMTS with a comma, "459,88" giving 459.88.
  parsed = Parse({"--json", "--smts", "459,88", "a.txt", "--explain=3"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  EXPECT_TRUE(parsed.options->json);
  EXPECT_EQ(parsed.options->smts, 459.88);
  EXPECT_EQ(parsed.options->explain, 3);
  // SMTS equal to SMYS is still steel.
  parsed = Parse({"--smys", "415", "--smts", "415", "a.txt"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
  EXPECT_EQ(parsed.options->smts, 415.0);
}

// SMTS is compared with the default SMYS of 360 even when --smys is not typed. --explain needs a
// positive whole number, and a missing value at the end is named.
INSTANTIATE_TEST_SUITE_P(
    MethodRows, RefusedCommandLine,
    testing::Values(
        RefusedCase{"SmtsNotANumber", {"--smts", "abc", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --smts: 'abc'\n"},
        RefusedCase{"NegativeSmts", {"--smts", "-460", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --smts: '-460'\n"},
        RefusedCase{"SmtsBelowTheDefaultSmys", {"--smts", "300", "a.txt"},
                    "tubalis-batch: SMTS z --smts (300 MPa) mniejsze niż "
                    "SMYS (360 MPa)\n"},
        RefusedCase{"SmtsBelowTheGivenSmys",
                    {"--smts", "450", "--smys", "450,5", "a.txt"},
                    "tubalis-batch: SMTS z --smts (450 MPa) mniejsze niż "
                    "SMYS (450,5 MPa)\n"},
        RefusedCase{"ExplainZero", {"--explain", "0", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --explain: '0'\n"},
        RefusedCase{"ExplainNotAWholeNumber", {"--explain", "1.5", "a.txt"},
                    "tubalis-batch: niepoprawna wartość --explain: '1.5'\n"},
        RefusedCase{"ExplainWithoutItsValue", {"a.txt", "--explain"},
                    "tubalis-batch: brak wartości opcji --explain\n"}),
    RowName<RefusedCase>);

}  // namespace
}  // namespace tubalis
