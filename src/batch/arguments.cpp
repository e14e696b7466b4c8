/*
 * Turns the batch command's arguments into BatchOptions, or into a one-line refusal, a help text
 * or a version text. DefineOptions binds every option to a string or flag of RawOptions.
 * ParseBatchArguments first scans for an empty "--name=" value, lets CLI11 parse, records from
 * app.count which options were typed, and passes the raw strings to Checked. Checked reads the
 * values in the order of the help, then CheckedComparison, CheckedTolerance, CheckedPartA and
 * CheckedField write into the same BatchOptions. The first refusal met ends the parse with exit
 * status 2.
 */
#include "batch/arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "common/error.h"
#include "planning/remaining_life.h"

namespace tubalis {
namespace {

// Serves as the program name given to CLI11, the head of the version text and the prefix of every
// refusal line.
constexpr char kCommand[] = "tubalis-batch";

// The end of a command whose arguments are wrong: one line on standard
// error, exit status 2.
ParsedArguments Refusal(const std::string& sentence) {
  ParsedArguments result;
  result.exit_status = 2;
  result.err = std::string(kCommand) + ": " + sentence + "\n";
  return result;
}

// CLI11's help with every word an engineer reads in Polish, and the files
// shown as the manual page shows them.
class PolishHelp : public CLI::Formatter {
 public:
  // Replaces CLI11's English section headings with Polish ones; 16 is the width of the column
  // holding the option names.
  PolishHelp() {
    label("Usage", "Użycie");
    label("OPTIONS", "OPCJE");
    label("Positionals", "Argumenty");
    column_width(16);
  }
  // "PLIK...": at least one file is needed, though the parser leaves its
  // absence to the command's own message.
  std::string make_option_usage(const CLI::Option* opt) const override {
    // The positional's name from make_option_name, followed by "...", which marks that it repeats.
    return make_option_name(opt, true) + "...";
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    // The positional's help line shows no value type; every other option keeps CLI11's text.
    return opt->get_positional() ? std::string() : Formatter::make_option_opts(opt);
  }
};

// The values as typed; ParseMpa reads them afterwards, so that a bad value
// is reported with the option's own message.
struct RawOptions {
  // The default is kept as text and read by ParseMpa like a typed value; whether --smys was typed
  // is recorded separately in smys_given.
  std::string smys = "360";
  std::string maop;
  // None of the *_given flags is bound to CLI11. ParseBatchArguments sets them from app.count
  // after parsing, since a string field alone cannot show whether its option was typed.
  bool maop_given = false;
  std::string diameter;
  bool diameter_given = false;
  std::vector<std::string> files;
  // Methods beside the assessment.
  bool json = false;
  std::string smts;
  std::string explain;
  bool smts_given = false;
  bool explain_given = false;
  // Integrity planning.
  std::string interaction = "dnv";
  // Read by ParseGrowthRate in Checked whether typed or not, so this default must itself be valid.
  std::string growth = "0.4";
  std::string date;
  bool xlsx = false;
  bool date_given = false;
  // Comparison with the previous runs.
  std::vector<std::string> previous;
  std::string years;
  std::string previous_date;
  // The default lets the rate be read in every comparison; min_growth_given only serves to refuse
  // --min-growth without --previous.
  std::string min_growth = "0.1";
  bool previous_given = false;
  bool years_given = false;
  bool previous_date_given = false;
  bool min_growth_given = false;
  // Sizing tolerance and the plan by probability of exceedance.
  std::string tolerance;
  std::string tolerance_mm;
  std::string certainty = "80";
  // Written with an exponent, so it is read by ParseProbability; ParseMpa would refuse the "e".
  std::string target_poe = "1e-3";
  std::string growth_sd;
  std::string plan_order = "life";
  bool tolerance_given = false;
  bool tolerance_mm_given = false;
  bool growth_sd_given = false;
  // The plan for the field.
  std::string basis = "lowest";
  std::string region_margin = "0.15";
  bool dig_sheets = false;
  std::string dig_erf = "1.0";
  std::string dig_years = "5";
  // DNV-RP-F101 Part A.
  std::string safety_class = "high";
  std::string sizing = "relative";
  std::string alpha_u = "0.96";
  std::string temperature;
  std::string incidental_ratio = "1.10";
  bool temperature_given = false;
  // The crew's measurements and the verification of the run.
  std::string field;
  std::string field_tolerance_mm = "0.5";
  std::string verification_confidence = "95";
  bool field_given = false;
};

// Must run before EmptyValue and app.parse: both look options up in `app`, and CLI11 writes the
// values into `raw`.
void DefineOptions(CLI::App& app, RawOptions& raw) {
  app.formatter(std::make_shared<PolishHelp>());
  // Every option added after this line lands in the "Opcje" group of the help.
  app.option_defaults()->group("Opcje");
  app.set_help_flag("-h,--help", "Wypisuje opis opcji i kończy pracę.");
  app.set_version_flag("-v,--version",
                       std::string(kCommand) + " " + TUBALIS_VERSION,
                       "Wypisuje wersję programu i kończy pracę.");
  // An option with a value; given twice, the last one counts.
  const auto value = [&app](const char* name, std::string& target,
                            const char* type, const char* help) {
    // TakeLast keeps only the last value of a repeated option, so "--smys 300 --smys 360" gives
    // "360".
    app.add_option(name, target, help)
        ->type_name(type)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  value("--smys", raw.smys, "MPA",
        "granica plastyczności SMYS w MPa (domyślnie 360)");
  value("--maop", raw.maop, "MPA",
        "ciśnienie operacyjne MAOP w MPa (domyślnie ciśnienie "
        "projektowe; wyższe zostaje obniżone do projektowego)");
  value("--diameter", raw.diameter, "MM",
        "średnica zewnętrzna rury w mm dla raportu inspekcji, "
        "który jej nie podaje (zastępuje średnicę z raportu)");
  // Methods beside the assessment.
  app.add_flag("--json", raw.json,
               "zapisuje też wyniki trzech metod w pliku *.json");
  value("--smts", raw.smts, "MPA",
        "wytrzymałość na rozciąganie SMTS w MPa dla każdej wady "
        "(domyślnie z tablicy gatunków stali według SMYS)");
  value("--explain", raw.explain, "N",
        "wypisuje tok obliczeń N-tej wady pliku (od 1)");
  // Integrity planning.
  value("--interaction", raw.interaction, "REGUŁA",
        "reguła oddziaływania wad: dnv, 6t lub none (domyślnie dnv)");
  value("--growth", raw.growth, "MM_NA_ROK",
        "tempo wzrostu głębokości wad w mm/rok (domyślnie 0.4)");
  value("--date", raw.date, "DATA",
        "data inspekcji RRRR-MM-DD: z niej daty napraw");
  app.add_flag("--xlsx", raw.xlsx,
               "zapisuje też skoroszyt <nazwa>-wyniki.xlsx obok pliku danych");
  // The plan for the field.
  value("--basis", raw.basis, "METODA",
        "podstawa oceny: lowest (najniższe ciśnienie bezpieczne z metod, "
        "które mają zastosowanie), b31g, modified_b31g, dnv_rp_f101 lub "
        "dnv_rp_f101_a (domyślnie lowest)");
  value("--region-margin", raw.region_margin, "M",
        "margines w m na każdym końcu tulei lub opaski kompozytowej z "
        "raportu, w którym wada leży pod naprawą (domyślnie 0.15)");
  app.add_flag("--dig-sheets", raw.dig_sheets,
               "zapisuje też karty wykopów <nazwa>-wykopy.pdf obok pliku "
               "danych");
  value("--dig-erf", raw.dig_erf, "ERF",
        "karty wykopów dla wpisów planu o ERF co najmniej tyle "
        "(domyślnie 1.0)");
  value("--dig-years", raw.dig_years, "LATA",
        "karty wykopów dla wpisów planu o pozostałej trwałości najwyżej "
        "tyle lat (domyślnie 5)");
  // Comparison with the previous run.
  // The one option that may repeat: each adds an earlier run.
  app.add_option("--previous", raw.previous,
                 "poprzedni przebieg tego samego rurociągu (*.txt, *.csv, "
                 "*.xlsx): wady zostają sparowane, a ich zmierzony przyrost "
                 "głębokości zastępuje --growth; powtórzona dodaje kolejny "
                 "wcześniejszy przebieg, każdy jako PLIK@RRRR-MM-DD")
      ->type_name("PLIK")
      ->expected(1)  // one file at each use: the data files follow
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  value("--years", raw.years, "LATA",
        "liczba lat między poprzednim a bieżącym przebiegiem");
  value("--previous-date", raw.previous_date, "DATA",
        "data poprzedniego przebiegu RRRR-MM-DD (z --date zamiast "
        "--years)");
  value("--min-growth", raw.min_growth, "MM_NA_ROK",
        "najmniejsze tempo wzrostu wady sparowanej w mm/rok "
        "(domyślnie 0.1)");
  // Sizing tolerance and the plan by probability of exceedance.
  value("--tolerance", raw.tolerance, "PROCENT",
        "tolerancja głębokości narzędzia w % grubości ścianki (domyślnie z "
        "raportu, inaczej 10); zastępuje tolerancję z raportu");
  value("--tolerance-mm", raw.tolerance_mm, "MM",
        "tolerancja głębokości w mm (zamiast --tolerance)");
  value("--certainty", raw.certainty, "PROCENT",
        "pewność tolerancji w % (domyślnie 80): prawdopodobieństwo, że "
        "rzeczywista głębokość leży w granicach ± tolerancji");
  value("--target-poe", raw.target_poe, "P",
        "docelowe prawdopodobieństwo przekroczenia głębokości dopuszczalnej "
        "(domyślnie 1e-3)");
  value("--growth-sd", raw.growth_sd, "MM_NA_ROK",
        "odchylenie standardowe tempa wzrostu w mm/rok dla każdej wady");
  value("--plan-order", raw.plan_order, "KOLEJNOŚĆ",
        "kolejność planu napraw: life (trwałość, domyślnie) lub poe "
        "(lata do docelowego prawdopodobieństwa przekroczenia)");
  // DNV-RP-F101 Part A.
  value("--safety-class", raw.safety_class, "KLASA",
        "klasa bezpieczeństwa DNV-RP-F101 cz. A: low, medium, high lub "
        "very_high (domyślnie high)");
  value("--sizing", raw.sizing, "POMIAR",
        "pomiar głębokości dla DNV-RP-F101 cz. A: relative (względny, MFL) "
        "lub absolute (bezwzględny, UT) (domyślnie relative)");
  value("--alpha-u", raw.alpha_u, "ALFA",
        "współczynnik α_U: 0.96 lub 1.00 przy spełnionym wymaganiu "
        "dodatkowym U (domyślnie 0.96)");
  value("--temperature", raw.temperature, "C",
        "temperatura pracy w °C od -50 do 200 dla DNV-RP-F101 cz. A "
        "(domyślnie nie powyżej 50)");
  value("--incidental-ratio", raw.incidental_ratio, "GAMMA",
        "stosunek ciśnienia incydentalnego do projektowego γinc dla "
        "DNV-RP-F101 cz. A, nie mniejszy niż 1 (domyślnie 1.10)");
  // The crew's measurements and the verification of the run.
  value("--field", raw.field, "PLIK",
        "pomiary z wykopów (*.csv, *.xlsx, np. wypełniony arkusz "
        "<nazwa>-pomiary.xlsx): weryfikacja narzędzia i ocena wad "
        "zmierzonych według pomiaru (tylko z jednym plikiem danych)");
  value("--field-tolerance-mm", raw.field_tolerance_mm, "MM",
        "tolerancja pomiaru w wykopie w mm przy tej samej pewności, dla "
        "wierszy, które jej nie podają (domyślnie 0.5)");
  value("--verification-confidence", raw.verification_confidence, "PROCENT",
        "ufność przedziałów weryfikacji w % (domyślnie 95)");
  // Collects every argument that is not an option, in order; an empty type name keeps any type
  // text out of the help line.
  app.add_option("PLIK", raw.files,
                 "plik danych inspekcji (*.txt) albo raport inspekcji "
                 "(*.csv, *.xlsx)")
      ->type_name("");
}

// Turns what CLI11 refused into the command's own line.
ParsedArguments Refused(const CLI::App& app, const CLI::ParseError& e) {
  const std::string what = e.what();
  // Raised for an argument CLI11 cannot place. The refusal names the first argument left unparsed,
  // or CLI11's own message when none is left.
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::vector<std::string> extras = app.remaining();
    const std::string first = extras.empty() ? what : extras.front();
    return Refusal("nieznana opcja '" + first + "' (zob. --help)");
  }
  // The one other refusal a run's options can meet: an option that takes a
  // value stands last. CLI11 names the option at the head of its message.
  for (const CLI::Option* option : app.get_options()) {
    // CLI11's message for an option missing its value begins with the option's name and a colon.
    // The positional is skipped, since its absence is refused later in Checked.
    const std::string name = option->get_name();
    if (!option->get_positional() && what.starts_with(name + ":")) {
      return Refusal("brak wartości opcji " + name);
    }
  }
  // Any other parse error gets this general line.
  return Refusal("błędne argumenty (zob. --help)");
}

// "--smys=" gives the option an empty value, which CLI11 would instead
// take from the next argument.
std::optional<ParsedArguments> EmptyValue(const CLI::App& app, int argc,
                                          const char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments after "--" are file names, even when they end in "=".
    if (arg == "--") break;
    // "--x=" is the shortest form that can name an option with an empty value.
    if (arg.size() < 4 || !arg.starts_with("--") || !arg.ends_with("=")) continue;
    const std::string name(arg.substr(0, arg.size() - 1));
    const CLI::Option* option = app.get_option_no_throw(name);
    // Only options that take a value are refused here: "--smys=" gives "niepoprawna wartość
    // --smys: ''". Unknown names and flags such as "--json=" are left to CLI11.
    if (option != nullptr && option->get_expected_min() > 0) {
      return Refusal("niepoprawna wartość " + name + ": ''");
    }
  }
  return std::nullopt;
}

// An earlier run as typed: FILE@YYYY-MM-DD, the part after the last '@'
// being the date when it holds only digits and hyphens (a bad date is
// refused later); otherwise the whole argument is the file.
struct DatedRun {
  std::string file;
  std::optional<std::string> date;
};

DatedRun SplitDate(const std::string& argument) {
  const size_t at = argument.find_last_of('@');
  if (at == std::string::npos) return {argument, std::nullopt};
  const std::string date = argument.substr(at + 1);
  if (date.find_first_not_of("0123456789-") != std::string::npos) {
    return {argument, std::nullopt};
  }
  return {argument.substr(0, at), date};
}

// Several earlier runs (or one given with its date): each dated, the
// current run's date given, no years; sorted by date, none twice.
std::optional<ParsedArguments> CheckedHistory(const RawOptions& raw,
                                              const std::vector<DatedRun>& runs,
                                              BatchOptions& options) {
  // The same suffix completes both refusals below, naming whether several runs or one dated run
  // set this path.
  const std::string several =
      runs.size() > 1 ? " przy kilku --previous" : " przy --previous z datą";
  if (raw.years_given) {
    return Refusal("--years nie działa" + several +
                   ": daty przebiegów podaje się jako PLIK@RRRR-MM-DD");
  }
  if (raw.previous_date_given) {
    return Refusal("--previous-date nie działa" + several +
                   ": daty przebiegów podaje się jako PLIK@RRRR-MM-DD");
  }
  // Once any run carries a date, every run must; otherwise the runs could not be ordered.
  for (const DatedRun& run : runs) {
    if (!run.date) {
      return Refusal("kilka --previous wymaga daty każdego przebiegu: '" +
                     run.file + "' (oczekiwano PLIK@RRRR-MM-DD)");
    }
  }
  // options.date was filled by Checked before CheckedComparison ran; the years of every run are
  // counted to it.
  if (!options.date) {
    return Refusal("--previous z datą przebiegu wymaga --date (daty bieżącej "
                   "inspekcji)");
  }
  struct Run {
    std::string file;
    CalendarDate date;
  };
  std::vector<Run> sorted;
  for (const DatedRun& run : runs) {
    // An argument such as "@2020-01-01" leaves no file name.
    if (run.file.empty()) {
      return Refusal("niepoprawna wartość --previous: '@" + *run.date + "'");
    }
    std::optional<CalendarDate> date;
    try {
      date = CalendarDate::Parse(*run.date);
    } catch (const InputError&) {
      return Refusal("niepoprawna data w --previous: '" + run.file + "@" +
                     *run.date + "' (oczekiwano PLIK@RRRR-MM-DD)");
    }
    // Duplicates are judged by the file name exactly as typed; the same file spelled two ways is
    // not caught.
    for (const Run& other : sorted) {
      if (other.file == run.file) {
        return Refusal("przebieg '" + run.file +
                       "' podany w --previous dwukrotnie");
      }
    }
    // The negated test also refuses a NaN span, so only runs strictly before the current
    // inspection are kept.
    if (!(YearsBetween(*date, *options.date) > 0)) {
      return Refusal("data przebiegu '" + run.file + "' (" + *run.date +
                     ") nie jest wcześniejsza niż data z --date (" + raw.date +
                     ")");
    }
    sorted.push_back({run.file, *date});
  }
  // Orders the runs oldest first: a precedes b when the years from a to b are positive. Equal
  // dates stay next to each other, which the loop below relies on.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Run& a, const Run& b) {
    return YearsBetween(a.date, b.date) > 0;
  });
  // After sorting, two runs with the same date are neighbours, so one pass over adjacent pairs
  // finds every repeated date.
  for (size_t k = 1; k < sorted.size(); ++k) {
    if (sorted[k].date == sorted[k - 1].date) {
      return Refusal("przebiegi '" + sorted[k - 1].file + "' i '" +
                     sorted[k].file + "' mają tę samą datę " +
                     sorted[k].date.ToString());
    }
  }
  for (const Run& run : sorted) {
    options.earlier.push_back({run.file, run.date.ToString(),
                               YearsBetween(run.date, *options.date)});
  }
  // The comparison's previous run and its span are those of the newest earlier run. Runs from 2016
  // and 2020 against a current 2024 inspection pick the 2020 run.
  options.previous = sorted.back().file;
  options.years = options.earlier.back().years;
  return std::nullopt;
}

// The comparison's options: the previous run needs the years between the
// runs, given once, and the years only mean something with it.
std::optional<ParsedArguments> CheckedComparison(const RawOptions& raw,
                                                 BatchOptions& options) {
  // Without --previous, each of its companion options is refused by name, in this order.
  if (!raw.previous_given) {
    for (const auto& [given, name] :
         {std::pair{raw.years_given, "--years"},
          std::pair{raw.previous_date_given, "--previous-date"},
          std::pair{raw.min_growth_given, "--min-growth"}}) {
      if (given) return Refusal(std::string(name) + " wymaga --previous");
    }
    return std::nullopt;
  }
  for (const std::string& previous : raw.previous) {
    if (previous.empty()) return Refusal("niepoprawna wartość --previous: ''");
  }
  try {
    // Read even when not typed, from the default "0.1".
    options.min_growth_mm_per_year = ParseGrowthRate(raw.min_growth);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --min-growth: '" + raw.min_growth + "'");
  }
  std::vector<DatedRun> dated;
  for (const std::string& previous : raw.previous) {
    dated.push_back(SplitDate(previous));
  }
  // Several runs, or a single run with a date, take the dated-history path; only a single undated
  // run continues below.
  if (dated.size() > 1 || dated.front().date) return CheckedHistory(raw, dated, options);
  // The file is the argument as typed, including any '@' part that was not a date.
  options.previous = raw.previous.front();
  if (raw.years_given && raw.previous_date_given) {
    return Refusal("podaj --years albo --previous-date, nie obie");
  }
  if (raw.years_given) {
    // Read by ParseMpa, so "1,5" gives 1.5. Zero is refused by the test below, and a sign never
    // parses.
    const std::optional<double> years = ParseMpa(raw.years);
    if (!years || !(*years > 0)) {
      return Refusal("niepoprawna wartość --years: '" + raw.years +
                     "' (liczba lat musi być dodatnia)");
    }
    options.years = *years;
    // The single earlier run has no date, only its span in years.
    options.earlier.push_back({*options.previous, std::nullopt, options.years});
    return std::nullopt;
  }
  if (!raw.previous_date_given) {
    return Refusal("--previous wymaga --years albo --previous-date z --date");
  }
  if (!options.date) return Refusal("--previous-date wymaga --date");
  std::optional<CalendarDate> previous_date;
  try {
    previous_date = CalendarDate::Parse(raw.previous_date);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --previous-date: '" + raw.previous_date +
                   "' (oczekiwano RRRR-MM-DD)");
  }
  // The span is counted from the previous run's date to the current one and must be positive; the
  // same date on both sides is refused.
  options.years = YearsBetween(*previous_date, *options.date);
  if (!(options.years > 0)) {
    return Refusal("data z --previous-date (" + raw.previous_date +
                   ") nie jest wcześniejsza niż data z --date (" + raw.date +
                   ")");
  }
  options.earlier.push_back(
      {*options.previous, previous_date->ToString(), options.years});
  return std::nullopt;
}

// The sizing tolerance, the target PoE, the rates' spread and the plan's
// order.
std::optional<ParsedArguments> CheckedTolerance(const RawOptions& raw,
                                                BatchOptions& options) {
  // Writes the tolerance settings straight into the options being built.
  ToleranceSettings& t = options.tolerance;
  if (raw.tolerance_given && raw.tolerance_mm_given) {
    return Refusal("podaj --tolerance albo --tolerance-mm, nie obie");
  }
  if (raw.tolerance_given) {
    t.percent = ParseMpa(raw.tolerance);
    // ParseMpa never yields a negative value, so the accepted range is 0 up to but not including
    // 100; "0" passes.
    if (!t.percent || !(*t.percent < 100)) {
      return Refusal("niepoprawna wartość --tolerance: '" + raw.tolerance +
                     "' (procent grubości ścianki od 0 do mniej niż 100)");
    }
  }
  if (raw.tolerance_mm_given) {
    // No upper bound in millimetres, and 0 is accepted.
    t.mm = ParseMpa(raw.tolerance_mm);
    if (!t.mm) {
      return Refusal("niepoprawna wartość --tolerance-mm: '" +
                     raw.tolerance_mm + "' (liczba mm nie mniejsza niż 0)");
    }
  }
  // The default "80" goes through the same test; both ends, 0 and 100, are refused.
  const std::optional<double> certainty = ParseMpa(raw.certainty);
  if (!certainty || !(*certainty > 0 && *certainty < 100)) {
    return Refusal("niepoprawna wartość --certainty: '" + raw.certainty +
                   "' (procent większy niż 0 i mniejszy niż 100)");
  }
  t.certainty = *certainty;
  // Read by ParseProbability, so both "0.001" and "1e-3" are accepted.
  const std::optional<double> target = ParseProbability(raw.target_poe);
  if (!target || !(*target > 0 && *target < 1)) {
    return Refusal("niepoprawna wartość --target-poe: '" + raw.target_poe +
                   "' (prawdopodobieństwo większe niż 0 i mniejsze niż 1)");
  }
  t.target_poe = *target;
  if (raw.growth_sd_given) {
    t.growth_sd = ParseMpa(raw.growth_sd);
    if (!t.growth_sd) {
      return Refusal("niepoprawna wartość --growth-sd: '" + raw.growth_sd +
                     "' (liczba mm/rok nie mniejsza niż 0)");
    }
  }
  try {
    options.plan_order = ParsePlanOrder(raw.plan_order);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --plan-order: '" + raw.plan_order +
                   "' (dozwolone: life, poe)");
  }
  return std::nullopt;
}

// A temperature in degC as typed, a minus sign allowed: "-10" -> -10,
// "75,5" -> 75.5.
std::optional<double> ParseCelsius(std::string_view text) {
  // A single leading minus is peeled off, and the rest must be a plain number: "-" alone and "--5"
  // are both refused by ParseMpa.
  if (!text.empty() && text.front() == '-') {
    const std::optional<double> value = ParseMpa(text.substr(1));
    if (!value) return std::nullopt;
    return -*value;
  }
  return ParseMpa(text);
}

// The settings of DNV-RP-F101 Part A.
std::optional<ParsedArguments> CheckedPartA(const RawOptions& raw,
                                            BatchOptions& options) {
  PartASettings& a = options.part_a;
  try {
    a.safety_class = ParseSafetyClass(raw.safety_class);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --safety-class: '" + raw.safety_class +
                   "' (dozwolone: low, medium, high, very_high)");
  }
  try {
    a.sizing = ParseDepthSizing(raw.sizing);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --sizing: '" + raw.sizing +
                   "' (dozwolone: relative, absolute)");
  }
  const std::optional<double> alpha = ParseMpa(raw.alpha_u);
  // The parsed double must equal one of the two constants exactly, so any spelling that reads as
  // the same double, such as "1" for "1.00", passes.
  if (!alpha || (*alpha != kDefaultAlphaU && *alpha != kAlphaUWithRequirementU)) {
    return Refusal("niepoprawna wartość --alpha-u: '" + raw.alpha_u +
                   "' (dozwolone: 0.96, 1.00)");
  }
  a.alpha_u = *alpha;
  if (raw.temperature_given) {
    a.temperature_c = ParseCelsius(raw.temperature);
    // Both ends of the range are accepted; "-50" and "200" pass.
    if (!a.temperature_c || !(*a.temperature_c >= kLowestTemperatureC &&
                              *a.temperature_c <= kHighestTemperatureC)) {
      return Refusal("niepoprawna wartość --temperature: '" + raw.temperature +
                     "' (stopnie Celsjusza od -50 do 200)");
    }
  }
  const std::optional<double> ratio = ParseMpa(raw.incidental_ratio);
  // The negated test refuses anything below 1, including the 0 that ParseMpa accepts.
  if (!ratio || !(*ratio >= 1.0)) {
    return Refusal("niepoprawna wartość --incidental-ratio: '" +
                   raw.incidental_ratio + "' (liczba nie mniejsza niż 1)");
  }
  a.incidental_ratio = *ratio;
  return std::nullopt;
}

// The field file and the verification's settings; one data file only, as
// the measurements name that file's anomalies.
std::optional<ParsedArguments> CheckedField(const RawOptions& raw,
                                            BatchOptions& options) {
  // Read even without --field, from its default, so a bad value typed alone is still refused.
  const std::optional<double> tolerance = ParseMpa(raw.field_tolerance_mm);
  if (!tolerance) {
    return Refusal("niepoprawna wartość --field-tolerance-mm: '" +
                   raw.field_tolerance_mm + "' (liczba mm nie mniejsza niż 0)");
  }
  options.field_tolerance_mm = *tolerance;
  const std::optional<double> confidence =
      ParseMpa(raw.verification_confidence);
  if (!confidence || !(*confidence > 0 && *confidence < 100)) {
    return Refusal("niepoprawna wartość --verification-confidence: '" +
                   raw.verification_confidence +
                   "' (procent większy niż 0 i mniejszy niż 100)");
  }
  options.verification_confidence = *confidence;
  // The verification settings above are checked first; the field file itself is checked only when
  // --field was typed.
  if (!raw.field_given) return std::nullopt;
  if (raw.field.empty()) {
    return Refusal("niepoprawna wartość --field: ''");
  }
  // More than one data file is refused here; no data file at all is refused at the end of Checked.
  if (raw.files.size() > 1) {
    return Refusal(
        "--field łączy się z jednym plikiem danych: pomiary wskazują wady "
        "tego pliku");
  }
  options.field = raw.field;
  return std::nullopt;
}

// The typed values checked one by one, in the order of the help.
ParsedArguments Checked(const RawOptions& raw) {
  BatchOptions options;
  // The default "360" takes the same path as a typed value.
  const std::optional<double> smys = ParseMpa(raw.smys);
  if (!smys) {
    return Refusal("niepoprawna wartość --smys: '" + raw.smys + "'");
  }
  options.smys = *smys;
  if (raw.maop_given) {
    options.maop = ParseMpa(raw.maop);
    if (!options.maop) {
      return Refusal("niepoprawna wartość --maop: '" + raw.maop + "'");
    }
  }
  if (raw.diameter_given) {
    options.diameter = ParseMpa(raw.diameter);
    // A pipe has a diameter: 0 would only fail later, file by file.
    if (!options.diameter || !(*options.diameter > 0)) {
      return Refusal("niepoprawna wartość --diameter: '" + raw.diameter + "'");
    }
  }
  // Methods beside the assessment. SMTS below SMYS is no steel.
  options.json = raw.json;
  if (raw.smts_given) {
    options.smts = ParseMpa(raw.smts);
    if (!options.smts) {
      return Refusal("niepoprawna wartość --smts: '" + raw.smts + "'");
    }
    // Compared with the SMYS actually in force, which is the default 360 when --smys was not
    // typed.
    if (*options.smts < options.smys) {
      return Refusal("SMTS z --smts (" + raw.smts +
                     " MPa) mniejsze niż SMYS (" + raw.smys + " MPa)");
    }
  }
  if (raw.explain_given) {
    int k = 0;
    const char* last = raw.explain.data() + raw.explain.size();
    // from_chars reads a whole number only. A sign, a point or trailing text ("3x" stops before
    // the x) and an overflowing number are refused. A minus number that parses is refused by k <
    // 1.
    const auto [end, ec] = std::from_chars(raw.explain.data(), last, k);
    if (raw.explain.empty() || ec != std::errc() || end != last || k < 1) {
      return Refusal("niepoprawna wartość --explain: '" + raw.explain + "'");
    }
    options.explain = k;
  }
  // Integrity planning.
  try {
    options.interaction = ParseInteractionRule(raw.interaction);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --interaction: '" + raw.interaction +
                   "' (dozwolone: dnv, 6t, none)");
  }
  try {
    options.growth_mm_per_year = ParseGrowthRate(raw.growth);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --growth: '" + raw.growth + "'");
  }
  // Parsed here, before CheckedComparison, which needs options.date to count years and refuses
  // dated runs without it.
  if (!raw.date.empty() || raw.date_given) {
    try {
      options.date = CalendarDate::Parse(raw.date);
    } catch (const InputError&) {
      return Refusal("niepoprawna wartość --date: '" + raw.date +
                     "' (oczekiwano RRRR-MM-DD)");
    }
  }
  options.xlsx = raw.xlsx;
  try {
    options.basis = ParseAssessmentBasis(raw.basis);
  } catch (const InputError&) {
    return Refusal("niepoprawna wartość --basis: '" + raw.basis +
                   "' (dozwolone: lowest, b31g, modified_b31g, dnv_rp_f101, "
                   "dnv_rp_f101_a)");
  }
  const std::optional<double> margin = ParseMpa(raw.region_margin);
  if (!margin) {
    return Refusal("niepoprawna wartość --region-margin: '" +
                   raw.region_margin + "' (liczba metrów nie mniejsza niż 0)");
  }
  options.region_margin_m = *margin;
  options.dig_sheets = raw.dig_sheets;
  const std::optional<double> dig_erf = ParseMpa(raw.dig_erf);
  if (!dig_erf) {
    return Refusal("niepoprawna wartość --dig-erf: '" + raw.dig_erf +
                   "' (liczba nie mniejsza niż 0)");
  }
  options.dig_erf = *dig_erf;
  const std::optional<double> dig_years = ParseMpa(raw.dig_years);
  if (!dig_years) {
    return Refusal("niepoprawna wartość --dig-years: '" + raw.dig_years +
                   "' (liczba lat nie mniejsza niż 0)");
  }
  options.dig_years = *dig_years;
  // The group checks run in the order of the help, and the first refusal wins.
  if (auto refused = CheckedComparison(raw, options)) return *refused;
  if (auto refused = CheckedTolerance(raw, options)) return *refused;
  if (auto refused = CheckedPartA(raw, options)) return *refused;
  if (auto refused = CheckedField(raw, options)) return *refused;
  // Part A holds the sizing accuracy in its factors: no PoE to order by.
  if (options.basis == AssessmentBasis::kDnvRpF101A &&
      options.plan_order == PlanOrder::kPoe) {
    // Raised only when both the Part A basis and the PoE order were selected.
    return Refusal(
        "--plan-order poe nie łączy się z --basis dnv_rp_f101_a: "
        "DNV-RP-F101 cz. A zawiera tolerancję pomiaru w swoich "
        "współczynnikach i nie ma prawdopodobieństwa przekroczenia");
  }
  // Checked last, so a bad option value is reported ahead of a missing data file.
  if (raw.files.empty()) {
    return Refusal("nie podano pliku danych (zob. --help)");
  }
  options.files = raw.files;
  ParsedArguments result;
  result.options = std::move(options);
  return result;
}

}  // namespace

std::optional<double> ParseMpa(std::string_view text) {
  std::string normal(text);
  // A comma is read as the decimal point: "7,5" gives 7.5.
  std::replace(normal.begin(), normal.end(), ',', '.');
  // Digits with at most one point and at least one digit: no sign, blank or
  // exponent, so a typing slip is refused rather than read as something else.
  if (normal.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(normal.begin(), normal.end(), '.') > 1 ||
      normal.find_first_of("0123456789") == std::string::npos) {
    return std::nullopt;
  }
  // ".5" becomes "0.5" before it is read.
  if (normal.front() == '.') normal.insert(0, "0");
  double value = 0;
  const char* last = normal.data() + normal.size();
  const auto [end, ec] = std::from_chars(normal.data(), last, value);
  // The whole text must be consumed; a digit string too large for a double makes from_chars report
  // an error and is refused.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

std::optional<double> ParseProbability(std::string_view text) {
  std::string normal(text);
  std::replace(normal.begin(), normal.end(), ',', '.');
  // Digits, one point, an exponent: no blank, sign in front, or "inf".
  if (normal.empty() ||
      normal.find_first_not_of("0123456789.eE+-") != std::string::npos ||
      normal.front() == '+' || normal.front() == '-') {
    return std::nullopt;
  }
  if (normal.front() == '.') normal.insert(0, "0");
  double value = 0;
  const char* last = normal.data() + normal.size();
  const auto [end, ec] = std::from_chars(normal.data(), last, value);
  // Refuses text that from_chars cannot read as a whole, such as "e5" or "1e-", and any value that
  // is not finite.
  if (ec != std::errc() || end != last || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

ParsedArguments ParseBatchArguments(int argc, const char* const argv[]) {
  CLI::App app(
      "Ocenia ubytki korozyjne z plików danych inspekcji metodą ASME B31G i "
      "zapisuje obok każdego pliku wyniki: *.wyn, *.tab, *1.wmf i *2.wmf.",
      kCommand);
  RawOptions raw;
  DefineOptions(app, raw);
  // Runs before CLI11 parses, since CLI11 would otherwise take the next argument as the empty
  // option's value.
  if (auto refused = EmptyValue(app, argc, argv)) return *refused;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help and version fill only `out`; the exit status keeps its default.
    ParsedArguments help;
    help.out = app.help();
    return help;
  } catch (const CLI::CallForVersion& e) {
    ParsedArguments version;
    version.out = std::string(e.what()) + "\n";
    return version;
  } catch (const CLI::ParseError& e) {
    return Refused(app, e);
  }
  // Counted after parsing: a typed option counts even when its value equals the default.
  raw.maop_given = app.count("--maop") > 0;
  raw.diameter_given = app.count("--diameter") > 0;
  raw.smts_given = app.count("--smts") > 0;
  raw.explain_given = app.count("--explain") > 0;
  raw.date_given = app.count("--date") > 0;
  raw.previous_given = app.count("--previous") > 0;
  raw.years_given = app.count("--years") > 0;
  raw.previous_date_given = app.count("--previous-date") > 0;
  raw.min_growth_given = app.count("--min-growth") > 0;
  raw.tolerance_given = app.count("--tolerance") > 0;
  raw.tolerance_mm_given = app.count("--tolerance-mm") > 0;
  raw.growth_sd_given = app.count("--growth-sd") > 0;
  raw.temperature_given = app.count("--temperature") > 0;
  raw.field_given = app.count("--field") > 0;
  ParsedArguments checked = Checked(raw);
  // Recorded only when Checked accepted the arguments, since a refusal carries no options.
  if (checked.options) checked.options->smys_given = app.count("--smys") > 0;
  return checked;
}

}  // namespace tubalis
