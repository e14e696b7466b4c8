/*
 * Reads a crew's measurement table, CSV or XLSX, for one job. The tally readers feed every row to
 * a FieldRows sink. Until a header is found, rows are scored as header candidates. Each row after
 * the header becomes either a FieldMeasurement or a warning that leaves the row out. A JobIndex,
 * built once per read, turns a tally's source row or a defect number into the job's slot. After
 * the reader returns, Finish sorts the measurements by slot, keeps the deepest reading of each
 * anomaly and adds the warnings about duplicates and missing dates. Any TallyError raised during
 * the read is rethrown as FieldFileError.
 */
#include "planning/field_measurements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <utility>

#include "tally/byte_source.h"
#include "tally/columns.h"
#include "tally/csv_tally.h"
#include "tally/decimal.h"
#include "tally/tally_rows.h"
#include "tally/tally_text.h"
#include "tally/xlsx_tally.h"

namespace tubalis {
namespace {

// Caps how many headers of the best candidate row NoHeaderError lists.
constexpr std::size_t kMaxHeadersListed = 40;
// How many characters of a cell's text a message quotes.
constexpr std::size_t kMaxShownChars = 60;
// A trimmed cell longer than this is refused as not a number before any parse is tried.
constexpr std::size_t kMaxNumberChars = 64;

// What a column of the field file holds.
enum class FieldColumn {
  kReportRow,  // "Wiersz raportu": the tally's row of the anomaly
  kNumber,     // "Nr wady"
  kDepth,
  kLength,
  kWidth,
  kWall,
  kTolerance,
  kDate,
};
// Must equal the number of FieldColumn enumerators, because columns_ is indexed by an enumerator's
// value.
constexpr std::size_t kFieldColumnCount = 8;

struct ColumnName {
  std::string_view name;  // folded
  FieldColumn column;
};
// Matched against the name part that SplitHeader takes from a header cell. Several names may map
// to one column, as the three depth names do.
constexpr ColumnName kColumnNames[] = {
    {"wiersz raportu", FieldColumn::kReportRow},
    {"nr wady", FieldColumn::kNumber},
    {"zmierzona głębokość", FieldColumn::kDepth},
    {"field depth", FieldColumn::kDepth},
    {"measured depth", FieldColumn::kDepth},
    {"zmierzona długość", FieldColumn::kLength},
    {"zmierzona szerokość", FieldColumn::kWidth},
    {"zmierzona ścianka", FieldColumn::kWall},
    {"tolerancja pomiaru", FieldColumn::kTolerance},
    {"data pomiaru", FieldColumn::kDate},
};

// Cells that stand for "no value".
constexpr std::string_view kPlaceholders[] = {"-",   "--", "—",   "–",
                                              "n/a", "na", "#n/a"};

// Per cent of the wall is accepted only for depth and tolerance columns; TakeHeader rejects it
// elsewhere.
enum class LengthUnit { kMillimetre, kInch, kPercentOfWall };

struct Column {
  // Stays -1 when the file has no such column, so CellOf returns null for every row.
  int index = -1;  // 0-based; -1 = none
  LengthUnit unit = LengthUnit::kMillimetre;
  std::string header;  // as written, blanks folded
};

// A cell's text cut for a message, not inside a UTF-8 sequence.
std::string Shown(std::string_view text) {
  return ShownCut(text, kMaxShownChars);
}

// A header as the message shows it: its own case, blanks folded.
std::string ShownHeader(std::string_view text) {
  return Shown(CollapseBlanks(text));
}

// Bijective base 26, as spreadsheets letter columns. Index 0 gives n = 1 and "A". Index 26 gives n
// = 27, whose remainder 0 yields "A" and then n = 1 yields a second "A", so "AA". Index 27 gives
// "AB".
std::string ColumnLetters(int index) {
  std::string letters;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

// A row of only empty cells or blank-only text is blank, and so is a row with no cells at all.
bool IsBlankRow(const std::vector<TallyCell>& cells) {
  for (const TallyCell& cell : cells) {
    if (cell.kind != TallyCell::Kind::kEmpty && !TrimBlanks(cell.text).empty())
      return false;
  }
  return true;
}

// Linear scan; the table's names are distinct, so at most one entry matches.
std::optional<FieldColumn> MatchName(std::string_view folded) {
  for (const ColumnName& named : kColumnNames) {
    if (folded == named.name) return named.column;
  }
  return std::nullopt;
}

// Depth, length, width, wall and tolerance hold sizes; TakeHeader requires a bracketed unit on
// each of them.
bool IsLengthColumn(FieldColumn column) {
  return column != FieldColumn::kReportRow && column != FieldColumn::kNumber &&
         column != FieldColumn::kDate;
}

// Per cent of the wall is a depth's or a tolerance's unit, not a length's.
bool TakesPercent(FieldColumn column) {
  return column == FieldColumn::kDepth || column == FieldColumn::kTolerance;
}

// The unit a folded unit text names; "% ścianki" and "% of wall" are per
// cent of the wall as the tally's "%wt" is.
std::optional<LengthUnit> LengthUnitOf(std::string_view folded) {
  // Spaces are removed before the per-cent-of-wall spellings are compared, so "% ścianki" and
  // "%ścianki" both match. Everything else goes to ParseUnit with its spaces kept, where a bare
  // "%" also means per cent of the wall.
  std::string bare;
  for (char c : folded) {
    if (c != ' ') bare += c;
  }
  if (bare == "%ścianki" || bare == "%ofwall" || bare == "%wall")
    return LengthUnit::kPercentOfWall;
  const std::optional<TallyUnit> unit = ParseUnit(folded);
  if (unit == TallyUnit::kMillimetre) return LengthUnit::kMillimetre;
  if (unit == TallyUnit::kInch) return LengthUnit::kInch;
  if (unit == TallyUnit::kPercent) return LengthUnit::kPercentOfWall;
  return std::nullopt;
}

// The double as the decimal it stands for: its shortest form that reads
// back to it (a wall of 8.7 mm is 8.7, not the double's binary expansion).
Decimal AsDecimal(double value) {
  // std::to_chars with no format writes the shortest text that reads back to the same double,
  // which fits in 32 bytes. The parse is dereferenced without a check, relying on that text always
  // being a plain decimal.
  std::array<char, 32> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value);
  return *Decimal::Parse(std::string_view(text.data(), result.ptr), '.');
}

// Built once, on first use, and shared by every inch conversion.
const Decimal& InchInMillimetres() {
  static const Decimal factor = Decimal::Constant("25.4");
  return factor;
}

// The anomalies of the job by the keys a row may name them by.
class JobIndex {
 public:
  // by_row_ is filled only for tally jobs, so for other jobs SlotOfRow always finds nothing. Slots
  // run from 1 to DefectCount, the job's defects being 1-based.
  explicit JobIndex(const Job& job) : tally_(IsTallyJob(job)) {
    by_number_.reserve(static_cast<std::size_t>(job.DefectCount));
    if (tally_) by_row_.reserve(static_cast<std::size_t>(job.DefectCount));
    for (int slot = 1; slot <= job.DefectCount; ++slot) {
      by_number_.emplace_back(job.Defects[slot].Nr, slot);
      if (tally_) by_row_.emplace_back(job.Defects[slot].SourceRow, slot);
    }
    // Stable: of two defects with one number, the first is found.
    std::stable_sort(by_number_.begin(), by_number_.end(), ByKey);
    // With the stable sorts, a key held by several slots keeps them in slot order, so lookups
    // return the lowest slot. If number 7 sits in slots 2 and 5, SlotOfNumber(7) is 2.
    std::stable_sort(by_row_.begin(), by_row_.end(), ByKey);
  }

  bool tally() const { return tally_; }
  std::optional<int> SlotOfNumber(int64_t nr) const {
    return Find(by_number_, nr);
  }
  std::optional<int> SlotOfRow(int64_t row) const { return Find(by_row_, row); }

 private:
  using Entry = std::pair<int64_t, int>;
  static bool ByKey(const Entry& a, const Entry& b) {
    return a.first < b.first;
  }
  // lower_bound compares keys only, so it lands on the first entry of a run of equal keys. A
  // missing key gives nullopt.
  static std::optional<int> Find(const std::vector<Entry>& entries,
                                 int64_t key) {
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), Entry{key, 0}, ByKey);
    if (at == entries.end() || at->first != key) return std::nullopt;
    return at->second;
  }

  bool tally_;
  std::vector<Entry> by_number_;
  std::vector<Entry> by_row_;
};

// A row's problem: the column it lies in and what is wrong, for the
// warning that leaves the row out.
struct RowProblem {
  FieldColumn column;
  std::string cause;
};

// Works in two phases switched by header_row_. While it is 0, rows are header candidates; once
// TakeHeader sets it, every later row is read as a measurement. Row returns false only to end a
// search that has gone on too long.
class FieldRows : public TableRows {
 public:
  // A mark of 0 means the decimal mark is not yet known; Number fixes it from the first text
  // number that holds a point or a comma.
  FieldRows(const TallySource& source, DecimalMarkRule mark_rule,
            const Job& job, const JobIndex& index,
            const FieldReadOptions& options)
      : source_(source),
        mark_(mark_rule == DecimalMarkRule::kPoint ? '.' : 0),
        job_(job),
        index_(index),
        options_(options) {}

  bool Row(int32_t number, const std::vector<TallyCell>& cells) override {
    if (!HeaderFound()) return SearchHeader(number, cells);
    ReadRow(number, cells);
    return true;
  }

  bool HeaderFound() const override { return header_row_ != 0; }
  int HeaderScore() const override { return best_.score; }
  TallyError NoHeaderError() const override;

  FieldFile Finish();

 private:
  // The score stays -1 until a non-blank row is seen. Then it is identifier plus depth, so 2 means
  // a full header.
  struct Candidate {
    int score = -1;
    int32_t row = 0;
    std::vector<std::string> headers;
    bool identifier = false;
    bool depth = false;
  };

  bool SearchHeader(int32_t number, const std::vector<TallyCell>& cells);
  void TakeHeader(int32_t number, const std::vector<TallyCell>& cells);
  void ReadRow(int32_t number, const std::vector<TallyCell>& cells);
  // The row's measurement, or its problem.
  std::optional<RowProblem> Measure(const std::vector<TallyCell>& cells,
                                    FieldMeasurement& m);
  std::optional<RowProblem> Identify(const std::vector<TallyCell>& cells,
                                     int& slot);
  std::optional<RowProblem> WholeNumber(FieldColumn column,
                                        const TallyCell& cell, int64_t& value);
  // A length of `column` in mm; `wall_mm` for a value in % of the wall.
  std::optional<RowProblem> Length(FieldColumn column,
                                   const std::vector<TallyCell>& cells,
                                   double wall_mm,
                                   std::optional<double>& value);
  std::optional<RowProblem> Date(const std::vector<TallyCell>& cells,
                                 std::optional<CalendarDate>& date);
  std::optional<Decimal> Number(const TallyCell& cell, std::string& cause);

  const Column& Of(FieldColumn column) const {
    return columns_[static_cast<std::size_t>(column)];
  }
  const TallyCell* CellOf(FieldColumn column,
                          const std::vector<TallyCell>& cells) const;
  std::string Where(int32_t number) const;
  std::string NameOf(FieldColumn column) const;
  [[noreturn]] void FailHeader(FieldColumn column,
                               const std::string& cause) const;

  TallySource source_;
  char mark_ = 0;
  const Job& job_;
  const JobIndex& index_;
  const FieldReadOptions& options_;
  int rows_seen_ = 0;
  Candidate best_;
  int32_t header_row_ = 0;
  std::array<Column, kFieldColumnCount> columns_{};
  std::vector<FieldMeasurement> read_;
  std::vector<std::string> warnings_;
};

// Blank rows are skipped without counting toward the search limit. The shown headers include
// non-text cells, but only text cells can match a column name. "Wiersz raportu" identifies a row
// only in a tally job. Because best_ is replaced only on a strictly higher score, the earliest of
// equally good rows is the one reported. For example, if row 1 has only "Nr wady" (score 1) and
// row 2 adds "Zmierzona głębokość [mm]" (score 2), row 2 becomes the header. Returning true after
// taking the header lets the reader go on to the data rows.
bool FieldRows::SearchHeader(int32_t number,
                             const std::vector<TallyCell>& cells) {
  if (IsBlankRow(cells)) return true;
  ++rows_seen_;
  Candidate candidate;
  candidate.row = number;
  for (const TallyCell& cell : cells) {
    if (cell.kind == TallyCell::Kind::kEmpty || TrimBlanks(cell.text).empty())
      continue;
    if (candidate.headers.size() < kMaxHeadersListed)
      candidate.headers.push_back(ShownHeader(cell.text));
    if (cell.kind != TallyCell::Kind::kText) continue;
    const auto column = MatchName(SplitHeader(cell.text).name);
    if (!column) continue;
    candidate.depth = candidate.depth || *column == FieldColumn::kDepth;
    candidate.identifier =
        candidate.identifier || *column == FieldColumn::kNumber ||
        (*column == FieldColumn::kReportRow && index_.tally());
  }
  candidate.score = candidate.identifier + candidate.depth;
  if (candidate.score > best_.score) best_ = std::move(candidate);
  if (best_.score == 2) {
    TakeHeader(number, cells);
    return true;
  }
  return rows_seen_ < kHeaderSearchRows;
}

// Any failure here throws, ending the whole read rather than skipping a row. When two columns
// share one name, the leftmost is kept.
void FieldRows::TakeHeader(int32_t number,
                           const std::vector<TallyCell>& cells) {
  header_row_ = number;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].kind != TallyCell::Kind::kText) continue;
    const HeaderText header = SplitHeader(cells[i].text);
    const auto kind = MatchName(header.name);
    if (!kind) continue;
    Column& column = columns_[static_cast<std::size_t>(*kind)];
    if (column.index >= 0) continue;  // the first of two such columns
    column.index = static_cast<int>(i);
    column.header = ShownHeader(cells[i].text);
    if (!IsLengthColumn(*kind)) continue;
    const std::string accepted =
        TakesPercent(*kind) ? "[mm], [in] lub [%] (ścianki)" : "[mm] lub [in]";
    // A size column without a bracketed unit is refused, because millimetres, inches and per cent
    // cannot be told apart from the values alone.
    if (!header.has_unit || header.unit.empty()) {
      FailHeader(*kind,
                 "brak jednostki; dopisz ją w nagłówku w nawiasach "
                 "kwadratowych: " +
                     accepted);
    }
    const auto unit = LengthUnitOf(header.unit);
    if (!unit ||
        (*unit == LengthUnit::kPercentOfWall && !TakesPercent(*kind))) {
      FailHeader(*kind, "jednostka " + Quoted(header.unit) +
                            " nie pasuje do tej kolumny, która przyjmuje " +
                            accepted);
    }
    // A wall column can never get a per-cent unit. That is why Measure may pass a wall of 0 when
    // reading the wall column itself.
    column.unit = *unit;
  }
  // Rows of a text file's job are known by their numbers only.
  if (!index_.tally())
    columns_[static_cast<std::size_t>(FieldColumn::kReportRow)] = {};
}

// A negative score means no non-blank row was seen at all. Otherwise the best row lacked the
// depth, the identifier or both, since a score of 2 would have been taken as the header. The
// message names what is missing and lists the headers read from that row.
TallyError FieldRows::NoHeaderError() const {
  if (best_.score < 0) {
    return TallyError("Plik " + source_.file +
                      " nie zawiera żadnych danych: brak nagłówka pomiarów.");
  }
  std::string missing;
  if (!best_.depth) {
    missing =
        "kolumny zmierzonej głębokości („Zmierzona głębokość [mm]”, "
        "„field depth [mm]” lub „measured depth [mm]”)";
  }
  if (!best_.identifier) {
    missing +=
        std::string(missing.empty() ? "kolumny" : " ani kolumny") +
        " wskazującej wadę (" +
        (index_.tally() ? "„Wiersz raportu” lub „Nr wady”" : "„Nr wady”") + ")";
  }
  std::string headers;
  for (const std::string& header : best_.headers) {
    headers += (headers.empty() ? "" : ", ") + Quoted(header);
  }
  const std::string sheet =
      source_.sheet.empty() ? "" : " arkusza " + Quoted(source_.sheet);
  return TallyError("Plik " + source_.file + " nie ma " + missing +
                    ". Odczytane nagłówki" + sheet + " (wiersz " +
                    std::to_string(best_.row) + "): " + headers + ".");
}

// Uses header_row_, which TakeHeader sets before it can call this.
void FieldRows::FailHeader(FieldColumn column, const std::string& cause) const {
  throw TallyError(Where(header_row_) + ", kolumna " + NameOf(column) + ": " +
                   cause + ".");
}

// Returns null when the file has no such column, when the row is too short to reach it, and for an
// empty, blank or placeholder cell. Only short text cells are compared with the placeholders, so a
// number cell is never treated as one.
const TallyCell* FieldRows::CellOf(FieldColumn column,
                                   const std::vector<TallyCell>& cells) const {
  const int index = Of(column).index;
  if (index < 0 || static_cast<std::size_t>(index) >= cells.size())
    return nullptr;
  const TallyCell& cell = cells[static_cast<std::size_t>(index)];
  if (cell.kind == TallyCell::Kind::kEmpty) return nullptr;
  const std::string_view text = TrimBlanks(cell.text);
  if (text.empty()) return nullptr;
  if (cell.kind == TallyCell::Kind::kText && text.size() <= 4) {
    const std::string folded = FoldText(text);
    for (std::string_view placeholder : kPlaceholders) {
      if (folded == placeholder) return nullptr;
    }
  }
  return &cell;
}

// As a tally's numbers: in a file separated by commas the mark is the
// point; otherwise the first number written with a point or a comma
// decides.
std::optional<Decimal> FieldRows::Number(const TallyCell& cell,
                                         std::string& cause) {
  // Text cells follow one mark per file. A text with both a point and a comma is refused, as is
  // one using the other sign once the mark is known. For example, with the mark still unknown,
  // "3,5" sets it to a comma, and a later "2.1" is refused. Non-text cells are always parsed with
  // a point.
  const std::string_view text = TrimBlanks(cell.text);
  if (text.size() > kMaxNumberChars) {
    cause = "wartość " + Quoted(Shown(text)) + " nie jest liczbą";
    return std::nullopt;
  }
  char mark = '.';
  if (cell.kind == TallyCell::Kind::kText) {
    const bool point = text.find('.') != std::string_view::npos;
    const bool comma = text.find(',') != std::string_view::npos;
    if ((point && comma) || (mark_ == '.' && comma) ||
        (mark_ == ',' && point)) {
      cause = "wartość " + Quoted(text) +
              " nie jest liczbą zapisaną jak pozostałe liczby pliku";
      return std::nullopt;
    }
    if (mark_ == 0 && (point || comma)) mark_ = point ? '.' : ',';
    mark = mark_ == 0 ? '.' : mark_;
  }
  std::optional<Decimal> value = Decimal::Parse(text, mark);
  if (!value) cause = "wartość " + Quoted(Shown(text)) + " nie jest liczbą";
  return value;
}

// The value is rounded and then compared back with the parsed number, so "12,0" passes as 12 while
// "12,5" is refused.
std::optional<RowProblem> FieldRows::WholeNumber(FieldColumn column,
                                                 const TallyCell& cell,
                                                 int64_t& value) {
  std::string cause;
  const std::optional<Decimal> number = Number(cell, cause);
  if (!number) return RowProblem{column, cause};
  const std::optional<int64_t> whole = number->RoundToInteger();
  if (!whole ||
      Decimal::Constant(std::to_string(*whole)).Compare(*number) != 0) {
    return RowProblem{column, "wartość " +
                                  Quoted(Shown(TrimBlanks(cell.text))) +
                                  " nie jest liczbą całkowitą"};
  }
  value = *whole;
  return std::nullopt;
}

// When neither identifier cell is filled, the problem names the report-row column if the file has
// one, and the number column otherwise. When both are filled they must point to the same slot. For
// example, report row 120 may map to the slot holding defect 15; if that row's number cell says
// 16, the row is refused.
std::optional<RowProblem> FieldRows::Identify(
    const std::vector<TallyCell>& cells, int& slot) {
  const TallyCell* row_cell = CellOf(FieldColumn::kReportRow, cells);
  const TallyCell* number_cell = CellOf(FieldColumn::kNumber, cells);
  if (row_cell == nullptr && number_cell == nullptr) {
    const FieldColumn named = Of(FieldColumn::kReportRow).index >= 0
                                  ? FieldColumn::kReportRow
                                  : FieldColumn::kNumber;
    return RowProblem{named, "wiersz nie wskazuje wady"};
  }
  std::optional<int> by_row;
  if (row_cell != nullptr) {
    int64_t row = 0;
    if (auto problem = WholeNumber(FieldColumn::kReportRow, *row_cell, row))
      return problem;
    by_row = index_.SlotOfRow(row);
    if (!by_row) {
      return RowProblem{FieldColumn::kReportRow,
                        "w wierszu " + std::to_string(row) +
                            " raportu nie ma wady tego zadania"};
    }
    slot = *by_row;
  }
  if (number_cell != nullptr) {
    int64_t nr = 0;
    if (auto problem = WholeNumber(FieldColumn::kNumber, *number_cell, nr))
      return problem;
    const std::optional<int> by_number = index_.SlotOfNumber(nr);
    if (!by_number) {
      return RowProblem{FieldColumn::kNumber,
                        "wady nr " + std::to_string(nr) + " nie ma w zadaniu"};
    }
    if (by_row && *by_row != *by_number) {
      return RowProblem{FieldColumn::kNumber,
                        "wada nr " + std::to_string(nr) +
                            " nie jest wadą z wiersza " +
                            std::to_string(job_.Defects[*by_row].SourceRow) +
                            " raportu (tam jest wada nr " +
                            std::to_string(job_.Defects[*by_row].Nr) + ")"};
    }
    slot = *by_number;
  }
  return std::nullopt;
}

// An absent cell is not a problem: the value is left as it was, nullopt for the optional sizes. A
// percentage is taken of wall_mm and divided by 100; 20 % of an 8.7 mm wall gives 20 × 8.7 = 174,
// scaled to 1.74 mm. Converting through Decimal keeps 8.7 exact instead of using its binary
// expansion.
std::optional<RowProblem> FieldRows::Length(FieldColumn column,
                                            const std::vector<TallyCell>& cells,
                                            double wall_mm,
                                            std::optional<double>& value) {
  const TallyCell* cell = CellOf(column, cells);
  if (cell == nullptr) return std::nullopt;
  std::string cause;
  const std::optional<Decimal> number = Number(*cell, cause);
  if (!number) return RowProblem{column, cause};
  const std::string written = Shown(TrimBlanks(cell->text));
  if (number->IsNegative()) {
    return RowProblem{column,
                      "wartość " + Quoted(written) + " nie może być ujemna"};
  }
  Decimal mm = *number;
  switch (Of(column).unit) {
    case LengthUnit::kMillimetre:
      break;
    case LengthUnit::kInch:
      mm = number->Times(InchInMillimetres());
      break;
    case LengthUnit::kPercentOfWall:
      mm = number->Times(AsDecimal(wall_mm)).Scaled(-2);
      break;
  }
  value = mm.ToDouble();
  if (!value) {
    return RowProblem{column, "wartość " + Quoted(written) +
                                  " przekracza zakres liczb rzeczywistych"};
  }
  return std::nullopt;
}

// A number cell is a date only when its cell carries a date format; it is then read as an Excel
// day count. A text cell goes through ParseTyped, whose InputError message, stripped of its final
// period, becomes the cause. A measurement on the inspection day itself passes the date check.
std::optional<RowProblem> FieldRows::Date(const std::vector<TallyCell>& cells,
                                          std::optional<CalendarDate>& date) {
  const TallyCell* cell = CellOf(FieldColumn::kDate, cells);
  if (cell == nullptr) return std::nullopt;
  const std::string_view text = TrimBlanks(cell->text);
  if (cell->kind == TallyCell::Kind::kNumber) {
    const auto day = Decimal::Parse(text, '.');
    const std::optional<double> count = day ? day->ToDouble() : std::nullopt;
    if (cell->date_format && count) date = CalendarDate::FromExcelDay(*count);
    if (!date) {
      return RowProblem{FieldColumn::kDate,
                        "liczba " + Quoted(Shown(text)) +
                            " nie jest datą (RRRR-MM-DD, DD.MM.RRRR lub "
                            "komórka w formacie daty)"};
    }
  } else {
    try {
      date = CalendarDate::ParseTyped(text);
    } catch (const InputError& e) {
      std::string cause = e.what();
      if (!cause.empty() && cause.back() == '.') cause.pop_back();
      return RowProblem{FieldColumn::kDate, cause};
    }
  }
  if (options_.inspection_date &&
      date->DaysSince(*options_.inspection_date) < 0) {
    return RowProblem{FieldColumn::kDate,
                      "data pomiaru " + date->ToString() +
                          " jest wcześniejsza niż data inspekcji " +
                          options_.inspection_date->ToString()};
  }
  return std::nullopt;
}

std::optional<RowProblem> FieldRows::Measure(
    const std::vector<TallyCell>& cells, FieldMeasurement& m) {
  // The order of steps matters. The slot must be known before the inspection's wall can stand in,
  // and the wall must be read before any per-cent depth or tolerance can be converted.
  if (auto problem = Identify(cells, m.slot)) return problem;
  if (auto problem = Length(FieldColumn::kWall, cells, 0, m.wall_mm))
    return problem;
  // Written as !(x > 0) so that a NaN wall is refused as well as zero.
  if (m.wall_mm && !(*m.wall_mm > 0)) {
    return RowProblem{FieldColumn::kWall,
                      "zmierzona grubość ścianki musi być dodatnia"};
  }
  // A depth or a tolerance in per cent is of the wall as measured, else of
  // the wall the inspection reported.
  const double wall = m.wall_mm.value_or(job_.Defects[m.slot].Wall);
  std::optional<double> depth;
  if (auto problem = Length(FieldColumn::kDepth, cells, wall, depth))
    return problem;
  // ReadRow has already seen a non-placeholder depth cell, so when Length reports no problem it
  // has set depth.
  m.depth_mm = *depth;
  if (auto problem = Length(FieldColumn::kLength, cells, wall, m.length_mm))
    return problem;
  if (auto problem = Length(FieldColumn::kWidth, cells, wall, m.width_mm))
    return problem;
  std::optional<double> tolerance;
  if (auto problem = Length(FieldColumn::kTolerance, cells, wall, tolerance))
    return problem;
  m.tolerance_given = tolerance.has_value();
  // tolerance_given records whether the file supplied the value or the option's default applies.
  m.tolerance_mm = tolerance.value_or(options_.default_tolerance_mm);
  return Date(cells, m.date);
}

// A row whose depth cell is empty or a placeholder is dropped without a warning. Any other problem
// becomes one warning naming the row and the column.
void FieldRows::ReadRow(int32_t number, const std::vector<TallyCell>& cells) {
  if (IsBlankRow(cells)) return;
  // Not measured: the row went out on the sheet and came back empty.
  if (CellOf(FieldColumn::kDepth, cells) == nullptr) return;
  FieldMeasurement m;
  m.row = number;
  if (const std::optional<RowProblem> problem = Measure(cells, m)) {
    warnings_.push_back(Where(number) + ", kolumna " + NameOf(problem->column) +
                        ": " + problem->cause + "; wiersz pominięto.");
    return;
  }
  read_.push_back(std::move(m));
}

std::string FieldRows::Where(int32_t number) const {
  std::string where = "Plik " + source_.file;
  if (!source_.sheet.empty()) where += ", arkusz " + Quoted(source_.sheet);
  return where + ", wiersz " + std::to_string(number);
}

// Shows the column as spreadsheet letters when the source uses them, otherwise as its 1-based
// number, followed by the header as written.
std::string FieldRows::NameOf(FieldColumn column) const {
  const Column& c = Of(column);
  const std::string id = source_.column_letters ? ColumnLetters(c.index)
                                                : std::to_string(c.index + 1);
  return id + " (" + Quoted(c.header) + ")";
}

// Moves from warnings_ and read_, so it works once per read. The stable sort keeps the file's
// order within each slot. Only a strictly deeper reading replaces the kept one, so the earliest of
// equal depths wins. Each other row gets a warning paired with the kept row. For example, rows 5
// (2.1 mm), 9 (3.0) and 12 (3.0) of one anomaly keep row 9 and warn about "5 i 9" and "9 i 12".
FieldFile FieldRows::Finish() {
  FieldFile out;
  out.file = source_.file;
  out.warnings = std::move(warnings_);
  // By anomaly, each anomaly's rows in the file's order.
  std::stable_sort(read_.begin(), read_.end(),
                   [](const FieldMeasurement& a, const FieldMeasurement& b) {
                     return a.slot < b.slot;
                   });
  for (std::size_t i = 0; i < read_.size();) {
    std::size_t end = i + 1;
    std::size_t deepest = i;
    while (end < read_.size() && read_[end].slot == read_[i].slot) {
      if (read_[end].depth_mm > read_[deepest].depth_mm) deepest = end;
      ++end;
    }
    for (std::size_t j = i; j < end; ++j) {
      if (j == deepest) continue;
      const int32_t first = std::min(read_[j].row, read_[deepest].row);
      const int32_t second = std::max(read_[j].row, read_[deepest].row);
      std::string where = "Plik " + source_.file;
      if (!source_.sheet.empty()) where += ", arkusz " + Quoted(source_.sheet);
      out.warnings.push_back(where + ", wiersze " + std::to_string(first) +
                             " i " + std::to_string(second) + ": wadę nr " +
                             std::to_string(job_.Defects[read_[i].slot].Nr) +
                             " zmierzono w obu tych wierszach; przyjęto "
                             "głębszy pomiar, z wiersza " +
                             std::to_string(read_[deepest].row) + ".");
    }
    // Counts only the readings that were kept, so a missing date on a discarded duplicate is not
    // counted.
    out.without_date += !read_[deepest].date;
    out.measurements.push_back(std::move(read_[deepest]));
    i = end;
  }
  if (out.without_date > 0) {
    out.warnings.push_back("Plik " + source_.file +
                           ": liczba pomiarów bez daty pomiaru: " +
                           std::to_string(out.without_date) +
                           "; przyjęto, że zmierzono je w dniu inspekcji.");
  }
  return out;
}

// Reads with `read`, which returns the rows that found their header; the
// reader's refusals become the field file's.
template <class Read>
FieldFile ReadWith(const Job& job, const FieldReadOptions& options,
                   Read&& read) {
  const JobIndex index(job);
  const TableRowsFactory factory = [&](const TallySource& source,
                                       DecimalMarkRule mark_rule) {
    return std::make_unique<FieldRows>(source, mark_rule, job, index, options);
  };
  try {
    const std::unique_ptr<TableRows> rows = read(factory);
    return static_cast<FieldRows&>(*rows).Finish();
  } catch (const TallyError& e) {
    throw FieldFileError(e.what());
  }
}

}  // namespace

// Only the lowercased extension decides the format: CSV is read from the file's bytes and XLSX by
// its path.
FieldFile ReadFieldFile(const Job& job, const std::string& path,
                        const FieldReadOptions& options) {
  const std::string extension = LowerExtension(path);
  if (extension == "csv") {
    return ReadWith(job, options, [&](const TableRowsFactory& factory) {
      FileBytes bytes(path);
      return ReadCsvRows(bytes, path, factory);
    });
  }
  if (extension == "xlsx") {
    return ReadWith(job, options, [&](const TableRowsFactory& factory) {
      return ReadXlsxRows(path, factory);
    });
  }
  throw FieldFileError("Plik " + path +
                       " nie jest plikiem pomiarów: plik pomiarów ma "
                       "rozszerzenie .csv lub .xlsx.");
}

// Any format other than kCsv is read as XLSX.
FieldFile ReadFieldBytes(const Job& job, std::string_view bytes,
                         FieldFormat format, const std::string& name,
                         const FieldReadOptions& options) {
  return ReadWith(job, options, [&](const TableRowsFactory& factory) {
    if (format == FieldFormat::kCsv) {
      MemoryBytes source(bytes);
      return ReadCsvRows(source, name, factory);
    }
    return ReadXlsxRows(bytes, name, factory);
  });
}

}  // namespace tubalis
