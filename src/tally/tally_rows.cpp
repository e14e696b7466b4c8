/*
 * Reads a tally's rows, one at a time, into TallyContents. Row first searches the leading
 * non-blank rows for a header that names all five needed fields, remembering the best-scoring row
 * for the error message. The header fixes the column of each field. The first non-blank row after
 * the header may be a units row that supplies units the header lacked; CheckUnits then refuses
 * columns whose unit does not fit, or leaves them out. Each data row updates the carried values
 * (wall, SMYS, pressure, diameter, joint) and may become a defect, a weld, a region boundary or a
 * marker. Finish adds the deferred warnings and hands the contents over.
 */
#include "tally/tally_rows.h"

#include <algorithm>
#include <utility>

#include "assessment/shape_class.h"
#include "common/codepage.h"
#include "common/error.h"
#include "common/vendor_text.h"
#include "tally/tally_text.h"

namespace tubalis {
namespace {

// A number's text longer than 64 characters is refused. Messages list at most 40 headers and cut
// every shown cell to 60 characters.
constexpr std::size_t kMaxNumberChars = 64;
constexpr std::size_t kMaxHeadersListed = 40;
constexpr std::size_t kMaxHeaderChars = 60;

// A header row must name all five of these fields; the number of them a row names is its score as
// a candidate.
constexpr TallyField kNeededFields[] = {TallyField::kDistance,
                                        TallyField::kEvent, TallyField::kDepth,
                                        TallyField::kLength, TallyField::kWall};

// Cells that stand for "no value" in the reports we know.
constexpr std::string_view kPlaceholders[] = {"-",   "--", "—",   "–",
                                              "n/a", "na", "#n/a"};

// Exact factors to the job's units.
const Decimal& FootInMetres() {
  // Each constant is a function-local static, so it is built once, on first use.
  static const Decimal factor = Decimal::Constant("0.3048");
  return factor;
}
const Decimal& InchInMillimetres() {
  static const Decimal factor = Decimal::Constant("25.4");
  return factor;
}
// 1 psi = 0.45359237 kg × 9.80665 m/s² / (0.0254 m)², in MPa; the quotient
// does not end, so it is held to 52 digits, far beyond a double's 17.
const Decimal& PsiInMpa() {
  static const Decimal factor = Decimal::Constant(
      "0.0068947572931683613367226734453468906937813875627751");
  return factor;
}
// A time of day kept as a fraction of a day, in seconds.
const Decimal& SecondsPerDay() {
  static const Decimal factor = Decimal::Constant("86400");
  return factor;
}

// A row is blank when every cell is empty or only blanks; a row with no cells at all is blank too.
bool IsBlankRow(const std::vector<TallyCell>& cells) {
  for (const TallyCell& cell : cells) {
    if (cell.kind != TallyCell::Kind::kEmpty &&
        !TrimBlanks(cell.text).empty()) {
      return false;
    }
  }
  return true;
}

// A cell's text cut for a message.
std::string Shown(std::string_view text) {
  return ShownCut(text, kMaxHeaderChars);
}

// Spreadsheet letters from a 0-based index, in bijective base 26. Index 0 gives n = 1 -> "A".
// Index 27 gives n = 28: (28-1)%26 = 1 -> 'B', then n = 27/26 = 1 -> 'A' is put in front -> "AB".
std::string ColumnLetters(int index) {
  std::string letters;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

bool ContainsAny(std::string_view text,
                 std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (text.find(part) != std::string_view::npos) return true;
  }
  return false;
}

bool IsOneOf(std::string_view text,
             std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// "h:mm" or "h:mm:ss" as seconds since midnight; nullopt for any other text.
std::optional<int> ClockSeconds(std::string_view text) {
  // The text is up to three digit groups split by ':'. The first group has one or two digits and
  // each later one exactly two. "7:05" -> 7*3600 + 5*60 = 25500. "7:5", "7:05:", "7" and
  // "07:05:30:00" all give nullopt.
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (count < 3) {
    const std::size_t begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t digits = i - begin;
    if (digits == 0 || digits > 2 || (count > 0 && digits != 2))
      return std::nullopt;
    // Each group has at most two digits here, so stoi cannot overflow.
    parts[count++] = std::stoi(std::string(text.substr(begin, digits)));
    if (i == text.size()) break;
    if (text[i++] != ':') return std::nullopt;
  }
  if (i != text.size() || count < 2) return std::nullopt;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// The longest description kept of a marker; the pages cut it further.
constexpr std::size_t kMaxDescriptionBytes = 1000;

// The folded words of an event: lower case, "-" and "_" as blanks.
std::vector<std::string> EventWords(std::string_view utf8) {
  // '-' and '_' become blanks before folding, so "Metal-Loss" and "metal_loss" both give {"metal",
  // "loss"}. Runs of blanks produce no empty words.
  std::string text(utf8);
  for (char& c : text) {
    if (c == '-' || c == '_') c = ' ';
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : FoldText(text)) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A start or end form ("start X", "area start X", "X start", "end X", ...):
// whether it starts, and X as folded words joined by blanks.
struct BoundaryWords {
  bool start = false;
  std::string kind;
};
// A leading "area" is dropped first. The mark must then be the first or last word, with at least
// one word beside it. "Area Start Sleeve" -> start, "sleeve". "Composite Wrap End" -> end,
// "composite wrap". "start" alone -> nullopt. When both ends are marks, the front one is taken.
std::optional<BoundaryWords> SplitBoundary(std::vector<std::string> words) {
  if (!words.empty() && words.front() == "area") words.erase(words.begin());
  if (words.size() < 2) return std::nullopt;
  BoundaryWords boundary;
  auto is_mark = [](const std::string& w) { return w == "start" || w == "end"; };
  if (is_mark(words.front())) {
    boundary.start = words.front() == "start";
    words.erase(words.begin());
  } else if (is_mark(words.back())) {
    boundary.start = words.back() == "start";
    words.pop_back();
  } else {
    return std::nullopt;
  }
  for (const std::string& w : words) {
    boundary.kind += (boundary.kind.empty() ? "" : " ") + w;
  }
  return boundary;
}

bool HasWord(const std::vector<std::string>& words,
             std::initializer_list<std::string_view> wanted) {
  for (const std::string& w : words) {
    if (IsOneOf(w, wanted)) return true;
  }
  return false;
}

}  // namespace

// The kind must equal a listed name exactly after folding, so "Start Sleeve Repair" gives nullopt.
std::optional<RegionBoundary> ClassifyRegionBoundary(std::string_view utf8) {
  const auto boundary = SplitBoundary(EventWords(utf8));
  if (!boundary) return std::nullopt;
  static constexpr std::pair<std::string_view, RegionKind> kKinds[] = {
      {"sleeve", RegionKind::kSleeve},
      {"composite wrap", RegionKind::kCompositeWrap},
      {"recoat", RegionKind::kRecoat},
      {"casing", RegionKind::kCasing},
      {"repair marker", RegionKind::kRepairMarker},
  };
  for (const auto& [name, kind] : kKinds) {
    if (boundary->kind == name) return RegionBoundary{kind, boundary->start};
  }
  return std::nullopt;
}

// Any event in start or end form is never a marker, even when its kind is not a known region.
bool IsReferenceMarkerEvent(std::string_view utf8) {
  const std::vector<std::string> words = EventWords(utf8);
  if (SplitBoundary(words)) return false;  // "Area Start Tee" bounds a region
  // An AGM, valve or tee word, singular or plural, makes a marker. "marker(s)" does too, except
  // right after "repair", because "repair marker" is a region kind.
  if (HasWord(words, {"agm", "agms", "valve", "valves", "tee", "tees"}))
    return true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "marker" && words[i] != "markers") continue;
    if (i > 0 && words[i - 1] == "repair") continue;
    return true;
  }
  return false;
}

bool IsCommentsColumnName(std::string_view folded_name) {
  return IsOneOf(folded_name, {"comments", "comment", "remarks", "uwagi"});
}

// The order of tests matters. Any text containing "manufactur" is kOther before the other tests
// run. "cluster" is tested before metal loss, so "Metal loss cluster" is a cluster. A girth weld
// must match a whole listed name, so "Weld repair" is kOther.
TallyEvent ClassifyEvent(std::string_view utf8) {
  std::string text(utf8);
  for (char& c : text) {
    if (c == '-' || c == '_') c = ' ';
  }
  const std::string folded = FoldText(text);
  if (folded.find("manufactur") != std::string::npos) return TallyEvent::kOther;
  if (folded.find("cluster") != std::string::npos) return TallyEvent::kCluster;
  if (ContainsAny(folded, {"metal loss", "corrosion", "ubytek", "korozj"})) {
    return TallyEvent::kMetalLoss;
  }
  if (IsOneOf(folded, {"girth weld", "girthweld", "gw", "weld",
                       "circumferential weld", "spoina obwodowa", "spoina"})) {
    return TallyEvent::kGirthWeld;
  }
  return TallyEvent::kOther;
}

// mark_ 0 means the decimal mark is not yet known; NumberIn fixes it from the first text number
// that holds a point or a comma.
TallyRows::TallyRows(TallySource source, DecimalMarkRule mark_rule,
                     const TallyColumnRules& rules)
    : source_(std::move(source)),
      mark_(mark_rule == DecimalMarkRule::kPoint ? '.' : 0),
      rules_(rules) {
  contents_.sheet = source_.sheet;
}

// Returns whether to go on reading. It returns false only during the header search, once
// kHeaderSearchRows non-blank rows have passed without a complete header.
bool TallyRows::Row(int32_t number, const std::vector<TallyCell>& cells) {
  if (!HeaderFound()) return SearchHeader(number, cells);
  // Blank rows right after the header are skipped undecided. The first non-blank row settles,
  // once, whether there is a units row, and units are checked then, before any data row is read.
  if (!units_checked_) {
    if (IsBlankRow(cells)) return true;
    units_checked_ = true;
    const bool units_row = TakeUnitsRow(cells);
    CheckUnits();
    if (units_row) return true;
  }
  ReadDataRow(number, cells);
  return true;
}

// Every non-blank cell is listed for a possible error message, but only text cells can name a
// field.
bool TallyRows::SearchHeader(int32_t number,
                             const std::vector<TallyCell>& cells) {
  if (IsBlankRow(cells)) return true;
  ++rows_seen_;
  Candidate candidate;
  candidate.row = number;
  for (const TallyCell& cell : cells) {
    if (cell.kind == TallyCell::Kind::kEmpty || TrimBlanks(cell.text).empty())
      continue;
    if (candidate.headers.size() < kMaxHeadersListed) {
      candidate.headers.push_back(Shown(CollapseBlanks(cell.text)));
    }
    if (cell.kind != TallyCell::Kind::kText) continue;
    if (const auto match = MatchColumnName(SplitHeader(cell.text).name)) {
      candidate.named[static_cast<std::size_t>(match->field)] = true;
    }
  }
  candidate.score = 0;
  for (TallyField field : kNeededFields) {
    if (candidate.named[static_cast<std::size_t>(field)]) ++candidate.score;
  }
  // A candidate replaces best_ only with a strictly higher score, so on a tie the earlier row is
  // kept.
  if (candidate.score > best_.score) best_ = std::move(candidate);
  // A complete header is taken at once. Otherwise the search stops after kHeaderSearchRows
  // non-blank rows.
  if (best_.score == static_cast<int>(std::size(kNeededFields))) {
    TakeHeader(number, cells);
    return true;
  }
  return rows_seen_ < kHeaderSearchRows;
}

void TallyRows::TakeHeader(int32_t number,
                           const std::vector<TallyCell>& cells) {
  header_row_ = number;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].kind != TallyCell::Kind::kText) continue;
    const HeaderText header = SplitHeader(cells[i].text);
    // The first comments-like column is kept aside for marker descriptions and is never matched to
    // a field.
    if (comments_index_ < 0 && IsCommentsColumnName(header.name)) {
      comments_index_ = static_cast<int>(i);
      continue;
    }
    const auto match = MatchColumnName(header.name);
    if (!match) continue;
    TallyColumn column;
    column.index = static_cast<int>(i);
    column.header = Shown(CollapseBlanks(cells[i].text));
    column.rank = match->rank;
    column.unit_text = header.unit;
    if (header.has_unit) {
      // An unknown unit text leaves unit_known false and the unit kNone, so CheckUnits can quote
      // the text.
      const auto unit = ParseUnit(header.unit);
      column.unit_known = unit.has_value();
      column.unit = unit.value_or(TallyUnit::kNone);
    }
    // A depth in % and one in a length unit are two different columns.
    TallyColumn& slot =
        match->field == TallyField::kDepth && column.unit == TallyUnit::kPercent
            ? depth_percent_
            : columns_[static_cast<std::size_t>(match->field)];
    // Each field keeps the column with the lowest rank; an equal rank keeps the column met first.
    if (column.rank < slot.rank) slot = std::move(column);
  }
}

// A row of units right behind the header ("[m]", "mm", "%", "-") gives the
// units the header's columns lack; a depth column so learns whether it
// holds per cent.
bool TallyRows::TakeUnitsRow(const std::vector<TallyCell>& cells) {
  // The row is taken as data if any cell is a non-text value or text that is not a unit. A row
  // whose units are all kNone is not a units row either. Brackets or parentheses around a unit are
  // stripped first: "[mm]" -> "mm".
  std::vector<std::pair<std::size_t, TallyUnit>> units;
  bool any_unit = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].kind == TallyCell::Kind::kEmpty) continue;
    std::string text = FoldText(cells[i].text);
    if (text.empty()) continue;
    if (cells[i].kind != TallyCell::Kind::kText) return false;
    if (text.size() >= 2 && ((text.front() == '[' && text.back() == ']') ||
                             (text.front() == '(' && text.back() == ')'))) {
      text = text.substr(1, text.size() - 2);
    }
    const auto unit = ParseUnit(text);
    if (!unit) return false;
    any_unit = any_unit || *unit != TallyUnit::kNone;
    units.emplace_back(i, *unit);
  }
  if (!any_unit) return false;
  // Only a column with no unit text in its header and no unknown unit takes the unit from this
  // row.
  auto give = [&units](TallyColumn& column) {
    if (column.index < 0 || !column.unit_text.empty() || !column.unit_known)
      return;
    for (const auto& [index, unit] : units) {
      if (static_cast<int>(index) == column.index) column.unit = unit;
    }
  };
  for (TallyColumn& column : columns_) give(column);
  give(depth_percent_);
  // A depth column that the units row shows in % moves to depth_percent_ when it outranks the
  // column already there, which leaves the length-unit depth slot empty.
  TallyColumn& depth = columns_[static_cast<std::size_t>(TallyField::kDepth)];
  if (depth.unit == TallyUnit::kPercent && depth.rank < depth_percent_.rank) {
    depth_percent_ = std::exchange(depth, TallyColumn{});
  }
  return true;
}

// Every column read must say its unit: a tally in inches read as
// millimetres would pass for a plausible job.
void TallyRows::CheckUnits() {
  // Each column passes up to three checks in turn: unknown unit text, no unit, then a unit the
  // field does not take. At each check, LeaveOut may drop the column with a warning; otherwise
  // Fail throws at the header row. The percent depth column is checked as a depth.
  auto check = [this](TallyField field, TallyColumn& column) {
    if (column.index < 0) return;
    if (field == TallyField::kDiameter && !rules_.read_diameter) return;
    if (!column.unit_known) {
      const std::string cause =
          "jednostka " + Quoted(column.unit_text) +
          " nie jest znana; kolumna " + FieldName(field) + " przyjmuje " +
          AcceptedUnits(field);
      if (LeaveOut(field, column, cause)) return;
      // Fail throws, so a column with an unknown unit never reaches the fit test below.
      Fail(header_row_, column, cause);
    }
    if (UnitFitsField(field, column.unit)) return;
    if (column.unit == TallyUnit::kNone) {
      const std::string cause =
          std::string("brak jednostki; dopisz ją w nagłówku w nawiasach "
                      "kwadratowych: ") +
          AcceptedUnits(field);
      if (LeaveOut(field, column, cause)) return;
      // Only the tolerance fields append the user's way out, e.g. "..., albo podaj --tolerance".
      const bool tolerance = field == TallyField::kDepthTolerance ||
                             field == TallyField::kDepthWithTolerance;
      Fail(header_row_, column,
           tolerance ? cause + ", " + rules_.tolerance_request : cause);
    }
    const std::string cause = "jednostka " + Quoted(column.unit_text) +
                              " nie pasuje do kolumny " + FieldName(field) +
                              ", która przyjmuje " + AcceptedUnits(field);
    if (LeaveOut(field, column, cause)) return;
    Fail(header_row_, column, cause);
  };
  for (int f = 0; f < kTallyFieldCount; ++f) {
    check(static_cast<TallyField>(f), columns_[static_cast<std::size_t>(f)]);
  }
  check(TallyField::kDepth, depth_percent_);
}

// Returns true after recording a warning and clearing the column. A tolerance column without a
// unit is left out only in a previous run or when the user gave a tolerance. The comparison-only
// ERF and safe-pressure columns are left out whatever their unit fault.
bool TallyRows::LeaveOut(TallyField field, TallyColumn& column,
                         const std::string& cause) {
  std::string why;
  switch (field) {
    case TallyField::kDepthTolerance:
    case TallyField::kDepthWithTolerance:
      // Only a column without a unit: one with a wrong unit is a fault of
      // the report the user should see.
      if (!column.unit_known || column.unit != TallyUnit::kNone) return false;
      // The previous-run reason is chosen over the given-tolerance reason when both apply.
      if (rules_.previous_run) {
        why = "tolerancji poprzedniego przebiegu się nie używa";
      } else if (rules_.tolerance_given) {
        why = "obowiązuje podana tolerancja";
      } else {
        return false;
      }
      break;
    case TallyField::kVendorSafePressure:
    case TallyField::kVendorErf:
      why = "służy tylko do porównania";
      break;
    default:
      return false;
  }
  contents_.column_warnings.push_back(
      Where(header_row_) + ", kolumna " + ColumnName(column) + ": " + cause +
      "; kolumnę pominięto (" + why + ").");
  column = TallyColumn{};
  return true;
}

TallyError TallyRows::NoHeaderError() const {
  // A negative best score means no candidate was ever stored, since any row's score is at least 0;
  // in other words no non-blank row was seen.
  if (best_.score < 0) {
    return TallyError(
        "Plik " + source_.file +
        " nie zawiera żadnych danych: brak nagłówka raportu inspekcji.");
  }
  // Each needed field the best candidate lacks is listed with example names, followed by that
  // row's number and headers.
  std::string missing;
  for (TallyField field : kNeededFields) {
    if (best_.named[static_cast<std::size_t>(field)]) continue;
    missing += missing.empty() ? "" : "; ";
    missing +=
        std::string(FieldName(field)) + " (np. " + ExampleNames(field) + ")";
  }
  std::string headers;
  for (const std::string& header : best_.headers) {
    headers += (headers.empty() ? "" : ", ") + Quoted(header);
  }
  const std::string sheet =
      source_.sheet.empty() ? "" : " arkusza " + Quoted(source_.sheet);
  return TallyError("Plik " + source_.file +
                        " nie ma kolumn potrzebnych do oceny. Brakuje: " +
                        missing + ". Odczytane nagłówki" + sheet +
                        " (wiersz " + std::to_string(best_.row) +
                        "): " + headers + ".",
                    best_.row);
}

TallyContents TallyRows::Finish() {
  // CheckUnits also runs here when no non-blank row followed the header, so a bad header unit
  // fails even in a report with no data.
  if (!units_checked_) {
    units_checked_ = true;
    CheckUnits();
  }
  // Unknown shape classes give a single warning: the first such row and its text, plus the number
  // of such rows.
  if (unknown_shape_rows_ > 0) {
    Warn(unknown_shape_row_,
         "klasa wymiarowa " + Quoted(unknown_shape_text_) + " w kolumnie " +
             ColumnName(Column(TallyField::kShapeClass)) +
             " nie jest znana (GENE, PITT, AXGR, CIGR, PINH, AXSL, CISL); " +
             "klasy wykonawcy nie odczytano w " +
             std::to_string(unknown_shape_rows_) +
             (unknown_shape_rows_ == 1 ? " wierszu" : " wierszach"));
  }
  // Every start still open at the end gets its own warning and no region.
  for (const std::vector<OpenRegion>& open : open_regions_) {
    for (const OpenRegion& region : open) {
      Warn(region.row, "początek obszaru " + Quoted(Shown(region.event)) +
                           " nie ma końca; obszaru nie uwzględniono");
    }
  }
  return std::move(contents_);
}

void TallyRows::ReadDataRow(int32_t number,
                            const std::vector<TallyCell>& cells) {
  if (IsBlankRow(cells)) return;
  // Carried values are read before the row's kind, so a wall or pressure on a defect's own row
  // applies to that defect.
  ReadCarried(number, cells);
  const TallyCell* event_cell = CellOf(Column(TallyField::kEvent), cells);
  const TallyEvent event = event_cell == nullptr
                               ? TallyEvent::kOther
                               : ClassifyEvent(event_cell->text);
  const TallyCell* joint_cell = CellOf(Column(TallyField::kJoint), cells);
  std::string joint = joint_cell == nullptr
                          ? ""
                          : Utf8ToCp1250Replacing(TrimBlanks(joint_cell->text));
  // A girth weld begins the next joint, numbered or not.
  if (event == TallyEvent::kGirthWeld || joint_cell != nullptr)
    joint_ = std::move(joint);
  switch (event) {
    case TallyEvent::kMetalLoss:
      ReadDefect(number, cells, false);
      break;
    case TallyEvent::kCluster:
      ReadDefect(number, cells, true);
      break;
    case TallyEvent::kGirthWeld:
      ReadWeld(number, cells);
      break;
    case TallyEvent::kOther:
      // A row without an event cell contributes only its carried values.
      if (event_cell != nullptr) ReadReference(number, cells, *event_cell);
      break;
  }
}

void TallyRows::ReadReference(int32_t number,
                              const std::vector<TallyCell>& cells,
                              const TallyCell& event) {
  const std::optional<RegionBoundary> boundary =
      ClassifyRegionBoundary(event.text);
  // The boundary test comes first, so a start or end form never becomes a marker. A marker without
  // a distance is dropped silently; a boundary without one is dropped with a warning.
  const bool marker = !boundary && IsReferenceMarkerEvent(event.text);
  if (!boundary && !marker) return;
  const TallyColumn& distance = Column(TallyField::kDistance);
  const std::string written = PlainVendorText(event.text, kMaxDescriptionBytes);
  const auto position = NumberOf(number, distance, cells);
  if (!position) {
    if (boundary) {
      Warn(number, "wiersz obszaru " + Quoted(Shown(written)) +
                       " nie podaje odległości; obszaru nie uwzględniono");
    }
    return;
  }
  const double at = ToJobDouble(number, distance, *position);
  if (marker) {
    std::string description = written;
    // A non-blank comments cell is appended after ": ", and the whole description is cut again to
    // kMaxDescriptionBytes.
    if (comments_index_ >= 0 &&
        static_cast<std::size_t>(comments_index_) < cells.size()) {
      const std::string_view comments =
          TrimBlanks(cells[static_cast<std::size_t>(comments_index_)].text);
      if (!comments.empty()) description += ": " + std::string(comments);
    }
    contents_.markers.push_back(
        TMarker{at, PlainVendorText(description, kMaxDescriptionBytes)});
    return;
  }
  // Open starts are kept per region kind. Each end closes the latest open start of its kind. The
  // region spans the two positions in either order: start 120.5, end 118.0 -> 118.0..120.5.
  std::vector<OpenRegion>& open =
      open_regions_[static_cast<std::size_t>(boundary->kind)];
  if (boundary->start) {
    open.push_back(OpenRegion{number, at, written});
    return;
  }
  if (open.empty()) {
    Warn(number, "koniec obszaru " + Quoted(Shown(written)) +
                     " nie ma początku; obszaru nie uwzględniono");
    return;
  }
  const OpenRegion start = std::move(open.back());
  open.pop_back();
  contents_.regions.push_back(TRegion{boundary->kind,
                                      std::min(start.position, at),
                                      std::max(start.position, at)});
}

void TallyRows::Warn(int32_t number, const std::string& cause) {
  contents_.warnings.push_back(Where(number) + ": " + cause + ".");
}

void TallyRows::ReadCarried(int32_t number,
                            const std::vector<TallyCell>& cells) {
  const TallyColumn& wall = Column(TallyField::kWall);
  if (const auto value = NumberOf(number, wall, cells)) {
    // The wall is kept as an exact Decimal in mm, so per-cent depths and tolerances are derived
    // from it without a double's rounding. It stays in force until a later row gives a new one.
    Decimal mm = ToJobUnit(wall, *value);
    if (mm.IsNegative() || mm.IsZero()) {
      Fail(number, wall,
           "grubość ścianki musi być dodatnia, a jest " +
               Quoted(value->ToString()));
    }
    ToJobDouble(number, wall, *value);  // refuses a wall beyond the doubles
    wall_mm_ = std::move(mm);
  }
  // !(converted > 0) also refuses a positive value so small that it rounds to 0 as a double.
  auto positive = [&](TallyField field, double& carried) {
    const TallyColumn& column = Column(field);
    if (const auto value = NumberOf(number, column, cells)) {
      const double converted = ToJobDouble(number, column, *value);
      if (!(converted > 0)) {
        Fail(number, column,
             std::string("wartość ") + Quoted(value->ToString()) +
                 " musi być dodatnia");
      }
      carried = converted;
    }
  };
  positive(TallyField::kSmys, smys_);
  positive(TallyField::kPressure, pressure_);
  if (!rules_.read_diameter) return;
  const TallyColumn& column = Column(TallyField::kDiameter);
  const auto value = NumberOf(number, column, cells);
  if (!value) return;
  Decimal mm = ToJobUnit(column, *value);
  const double diameter = ToJobDouble(number, column, *value);
  if (!(diameter > 0)) {
    Fail(number, column,
         "średnica " + Quoted(value->ToString()) + " musi być dodatnia");
  }
  // The first diameter is kept together with its row. Any later one must equal it exactly in mm,
  // so 12.75 in and 323.85 mm agree, while 323.8 mm fails.
  if (!diameter_mm_) {
    diameter_mm_ = std::move(mm);
    diameter_row_ = number;
    contents_.diameter = diameter;
  } else if (diameter_mm_->Compare(mm) != 0) {
    Fail(number, column,
         "średnica " + mm.ToString() + " mm różni się od średnicy " +
             diameter_mm_->ToString() + " mm z wiersza " +
             std::to_string(diameter_row_) +
             "; zadanie ma jedną średnicę rury, podaj ją przy otwieraniu "
             "raportu");
  }
}

void TallyRows::ReadDefect(int32_t number, const std::vector<TallyCell>& cells,
                           bool cluster) {
  if (contents_.defects.size() >= static_cast<std::size_t>(kMaxTallyDefects)) {
    FailRow(number, "raport ma więcej niż " + std::to_string(kMaxTallyDefects) +
                        " wad");
  }
  TDefect defect;
  // Nr counts the defects from 1, in report order.
  defect.Nr = static_cast<int32_t>(contents_.defects.size() + 1);
  defect.SourceRow = number;
  defect.VendorCluster = cluster;
  defect.Joint = joint_;

  const TallyColumn& distance = Column(TallyField::kDistance);
  const auto position = NumberOf(number, distance, cells);
  if (!position) Fail(number, distance, "brak odległości w wierszu wady");
  defect.Position = ToJobDouble(number, distance, *position);

  const TallyColumn& wall = Column(TallyField::kWall);
  // A defect needs a wall from its own row or an earlier one.
  if (!wall_mm_) {
    Fail(number, wall,
         "brak grubości ścianki: nie podaje jej ani ten wiersz, ani żaden "
         "wcześniejszy");
  }
  defect.Wall = *wall_mm_->ToDouble();

  auto non_negative = [&](const TallyColumn& column, const Decimal& value) {
    if (value.IsNegative()) {
      Fail(number, column,
           "wartość " + Quoted(value.ToString()) + " nie może być ujemna");
    }
    return ToJobDouble(number, column, value);
  };
  const TallyColumn& depth = Column(TallyField::kDepth);
  // A depth in a length unit is preferred. Only without one is the per-cent column read, as
  // percent × wall / 100 computed exactly: 12.5 % of 8.74 mm -> 1.0925 mm. The range 0–100 keeps
  // the result within the wall.
  if (const auto value = NumberOf(number, depth, cells)) {
    defect.Depth = non_negative(depth, *value);
  } else if (const auto percent = NumberOf(number, depth_percent_, cells)) {
    if (percent->IsNegative() ||
        percent->Compare(Decimal::Constant("100")) > 0) {
      Fail(number, depth_percent_,
           "głębokość " + Quoted(percent->ToString()) +
               " % leży poza zakresem 0–100 %");
    }
    defect.Depth = *percent->Times(*wall_mm_).Scaled(-2).ToDouble();
  } else {
    // With neither depth column present, the error points at the percent column, whatever it
    // holds.
    Fail(number, depth.index >= 0 ? depth : depth_percent_,
         "brak głębokości w wierszu wady");
  }

  const TallyColumn& length = Column(TallyField::kLength);
  const auto length_value = NumberOf(number, length, cells);
  if (!length_value) Fail(number, length, "brak długości w wierszu wady");
  defect.Length = non_negative(length, *length_value);

  const TallyColumn& width = Column(TallyField::kWidth);
  if (const auto value = NumberOf(number, width, cells)) {
    defect.Width = non_negative(width, *value);
  }
  const TallyColumn& clock = Column(TallyField::kClock);
  if (const TallyCell* cell = CellOf(clock, cells)) {
    defect.Clock = ReadClock(number, clock, *cell);
  }
  defect.Side = ReadSide(number, cells);
  defect.JointSmys = smys_;
  defect.JointMaop = pressure_;
  const TallyColumn& erf = Column(TallyField::kVendorErf);
  if (const auto value = NumberOf(number, erf, cells))
    defect.VendorErf = non_negative(erf, *value);
  const TallyColumn& safe = Column(TallyField::kVendorSafePressure);
  if (const auto value = NumberOf(number, safe, cells)) {
    defect.VendorSafePressure = non_negative(safe, *value);
  }
  ReadTolerance(number, cells, defect);
  defect.ShapeClassVendor = ReadShapeClass(number, cells);
  // Each flag becomes true once any defect is read while a positive SMYS or pressure is carried.
  contents_.joint_smys = contents_.joint_smys || smys_ > 0;
  contents_.joint_pressure = contents_.joint_pressure || pressure_ > 0;
  contents_.defects.push_back(std::move(defect));
}

std::optional<ShapeClass> TallyRows::ReadShapeClass(
    int32_t number, const std::vector<TallyCell>& cells) {
  const TallyCell* cell = CellOf(Column(TallyField::kShapeClass), cells);
  // An unreadable class is not an error: the defect gets no class, every such row is counted, and
  // only the first row and text are kept for the warning in Finish.
  if (cell == nullptr) return std::nullopt;
  const std::optional<ShapeClass> shape = ParseVendorShapeClass(cell->text);
  if (!shape && unknown_shape_rows_++ == 0) {
    unknown_shape_row_ = number;
    unknown_shape_text_ = PlainVendorText(TrimBlanks(cell->text), 40);
  }
  return shape;
}

std::optional<Decimal> TallyRows::ToleranceMm(
    int32_t number, const TallyColumn& column,
    const std::vector<TallyCell>& cells) {
  const TallyCell* found = CellOf(column, cells);
  if (found == nullptr) return std::nullopt;
  TallyCell cell = *found;
  // A leading "±" or "+/-" is stripped from text, so "±0.5" reads as 0.5, and a lone sign fails.
  if (cell.kind == TallyCell::Kind::kText) {
    std::string_view text = TrimBlanks(cell.text);
    for (const std::string_view sign : {"±", "+/-"}) {
      if (text.starts_with(sign)) {
        text = TrimBlanks(text.substr(sign.size()));
        break;
      }
    }
    cell.text = std::string(text);
    if (text.empty()) Fail(number, column, "wartość „±” nie jest liczbą");
  }
  const Decimal value = NumberIn(number, column, cell);
  if (value.IsNegative()) {
    Fail(number, column,
         "wartość " + Quoted(value.ToString()) + " nie może być ujemna");
  }
  // A per-cent tolerance is taken of the carried wall, exactly. This relies on wall_mm_ being set,
  // which ReadDefect ensures before calling ReadTolerance. Other units are converted to mm.
  Decimal mm = column.unit == TallyUnit::kPercent
                   ? value.Times(*wall_mm_).Scaled(-2)
                   : ToJobUnit(column, value);
  if (!mm.ToDouble()) {
    Fail(number, column,
         "wartość " + Quoted(value.ToString()) +
             " przekracza zakres liczb rzeczywistych");
  }
  return mm;
}

void TallyRows::ReadTolerance(int32_t number,
                              const std::vector<TallyCell>& cells,
                              TDefect& defect) {
  const TallyColumn& tolerance = Column(TallyField::kDepthTolerance);
  const TallyColumn& with = Column(TallyField::kDepthWithTolerance);
  // A tolerance must be below the wall. When only the depth-with-tolerance value is present, the
  // tolerance is its excess over the depth: 2.5 mm with depth 2.0 mm -> 0.5 mm. When both are
  // present, the given tolerance is kept and the with-tolerance value is only checked against the
  // depth.
  if (tolerance.index < 0 && with.index < 0) return;
  const std::optional<Decimal> tolerance_mm =
      ToleranceMm(number, tolerance, cells);
  const std::optional<Decimal> with_mm = ToleranceMm(number, with, cells);
  if (tolerance_mm) {
    if (tolerance_mm->Compare(*wall_mm_) >= 0) {
      Fail(number, tolerance,
           "tolerancja głębokości " + tolerance_mm->ToString() +
               " mm nie jest mniejsza niż grubość ścianki " +
               wall_mm_->ToString() + " mm");
    }
    defect.TallyTolerance = *tolerance_mm->ToDouble();
  }
  if (with_mm) {
    const double with_depth = *with_mm->ToDouble();
    if (with_depth < defect.Depth) {
      Fail(number, with,
           "głębokość z tolerancją " + with_mm->ToString() +
               " mm jest mniejsza niż głębokość wady");
    }
    defect.TallyDepthWithTolerance = with_depth;
    if (!tolerance_mm) {
      const double difference = with_depth - defect.Depth;
      if (!(difference < defect.Wall)) {
        Fail(number, with,
             "tolerancja głębokości (różnica głębokości z tolerancją i "
             "głębokości) nie jest mniejsza niż grubość ścianki");
      }
      defect.TallyTolerance = difference;
    }
  }
}

void TallyRows::ReadWeld(int32_t number, const std::vector<TallyCell>& cells) {
  const TallyColumn& distance = Column(TallyField::kDistance);
  const auto position = NumberOf(number, distance, cells);
  if (!position)
    Fail(number, distance, "brak odległości w wierszu spoiny obwodowej");
  // The weld takes the joint that ReadDataRow has just set from this row.
  TWeld weld{ToJobDouble(number, distance, *position), joint_};
  weld.SourceRow = number;
  // Only a wall on the weld's own row is the joint's that starts there; a
  // carried one may be the joint's before it.
  const TallyColumn& wall = Column(TallyField::kWall);
  if (NumberOf(number, wall, cells) && wall_mm_) {
    weld.Wall = wall_mm_->ToDouble().value_or(0);
  }
  contents_.welds.push_back(std::move(weld));
}

const TallyCell* TallyRows::CellOf(const TallyColumn& column,
                                   const std::vector<TallyCell>& cells) const {
  // Returns null for an absent column, a row too short to reach it, an empty or blank cell, or a
  // text placeholder such as "n/a" or "—".
  if (column.index < 0 ||
      static_cast<std::size_t>(column.index) >= cells.size()) {
    return nullptr;
  }
  const TallyCell& cell = cells[static_cast<std::size_t>(column.index)];
  if (cell.kind == TallyCell::Kind::kEmpty) return nullptr;
  const std::string_view text = TrimBlanks(cell.text);
  if (text.empty()) return nullptr;
  // Only text of at most 4 bytes is compared with the placeholders, which covers the longest of
  // them, "#n/a".
  if (cell.kind == TallyCell::Kind::kText && text.size() <= 4) {
    const std::string folded = FoldText(text);
    for (std::string_view placeholder : kPlaceholders) {
      if (folded == placeholder) return nullptr;
    }
  }
  return &cell;
}

std::optional<Decimal> TallyRows::NumberOf(
    int32_t number, const TallyColumn& column,
    const std::vector<TallyCell>& cells) {
  const TallyCell* cell = CellOf(column, cells);
  if (cell == nullptr) return std::nullopt;
  return NumberIn(number, column, *cell);
}

Decimal TallyRows::NumberIn(int32_t number, const TallyColumn& column,
                            const TallyCell& cell) {
  const std::string_view text = TrimBlanks(cell.text);
  if (text.size() > kMaxNumberChars) {
    Fail(number, column,
         "wartość jest dłuższa niż " + std::to_string(kMaxNumberChars) +
             " znaki: " + Quoted(Shown(text)));
  }
  // Number cells always parse with '.'. In text, the decimal mark is learnt from the data: while
  // mark_ is 0, the first number with a point or comma fixes it, and every later text number must
  // agree. For example, "12,5" fixes ',' and a later "3.2" fails. Text with both marks is refused
  // as a thousands separator.
  char mark = '.';
  if (cell.kind == TallyCell::Kind::kText) {
    const bool point = text.find('.') != std::string_view::npos;
    const bool comma = text.find(',') != std::string_view::npos;
    if (point && comma) {
      Fail(number, column,
           "wartość " + Quoted(text) +
               " ma i kropkę, i przecinek; liczby zapisuje się bez "
               "separatora tysięcy");
    }
    if (mark_ == '.' && comma) {
      Fail(number, column,
           "wartość " + Quoted(text) +
               " ma przecinek dziesiętny, a liczby w tym pliku zapisano "
               "z kropką");
    }
    if (mark_ == ',' && point) {
      Fail(number, column,
           "wartość " + Quoted(text) +
               " ma kropkę dziesiętną, a liczby w tym pliku zapisano "
               "z przecinkiem");
    }
    if (mark_ == 0 && (point || comma)) mark_ = point ? '.' : ',';
    mark = mark_ == 0 ? '.' : mark_;
  }
  std::optional<Decimal> value = Decimal::Parse(text, mark);
  if (!value)
    Fail(number, column, "wartość " + Quoted(text) + " nie jest liczbą");
  return *std::move(value);
}

Decimal TallyRows::ToJobUnit(const TallyColumn& column,
                             const Decimal& value) const {
  // From the factors, the job units are metres for distance, millimetres for sizes and MPa for
  // pressure. For example, 3 ksi -> 3 × the psi factor × 1000 ≈ 20.68 MPa. Every other unit, %
  // among them, passes unchanged.
  switch (column.unit) {
    case TallyUnit::kKilometre:
      return value.Scaled(3);
    case TallyUnit::kFoot:
      return value.Times(FootInMetres());
    case TallyUnit::kInch:
      return value.Times(InchInMillimetres());
    case TallyUnit::kBar:
      return value.Scaled(-1);
    case TallyUnit::kKpa:
      return value.Scaled(-3);
    case TallyUnit::kPsi:
      return value.Times(PsiInMpa());
    case TallyUnit::kKsi:
      return value.Times(PsiInMpa()).Scaled(3);
    default:
      return value;
  }
}

double TallyRows::ToJobDouble(int32_t number, const TallyColumn& column,
                              const Decimal& value) const {
  // The conversion stays exact in Decimal, so the only rounding is the final one to double; a
  // result beyond the range of doubles fails.
  const std::optional<double> converted = ToJobUnit(column, value).ToDouble();
  if (!converted) {
    Fail(number, column,
         "wartość " + Quoted(value.ToString()) +
             " przekracza zakres liczb rzeczywistych");
  }
  return *converted;
}

double TallyRows::ReadClock(int32_t number, const TallyColumn& column,
                            const TallyCell& cell) {
  // Three forms are read, each returned as hours: a sheet time, text containing ':' as h:mm or
  // h:mm:ss, or otherwise a plain number of hours in [0, 24). For example, "3:30" -> 3.5.
  const std::string_view text = TrimBlanks(cell.text);
  const std::string cause = "wartość " + Quoted(Shown(text)) +
                            " nie jest położeniem godzinowym (h:mm, h:mm:ss "
                            "lub liczba godzin od 0 do 24)";
  if (cell.kind == TallyCell::Kind::kNumber && cell.time_format) {
    // A sheet keeps a time as a fraction of a day; 3:30 is stored as
    // 0.145833333333333, so it is taken to the nearest second.
    const auto day = Decimal::Parse(text, '.');
    const auto seconds =
        day ? day->Times(SecondsPerDay()).RoundToInteger() : std::nullopt;
    // A fraction that rounds to 86400 s, i.e. 24:00, fails like any value out of range.
    if (!seconds || *seconds < 0 || *seconds >= 86400)
      Fail(number, column, cause);
    return static_cast<double>(*seconds) / 3600.0;
  }
  if (cell.kind == TallyCell::Kind::kText &&
      text.find(':') != std::string_view::npos) {
    const auto seconds = ClockSeconds(text);
    if (!seconds) Fail(number, column, cause);
    return static_cast<double>(*seconds) / 3600.0;
  }
  const std::optional<double> result =
      NumberIn(number, column, cell).ToDouble();
  if (!result || *result < 0 || *result >= 24) Fail(number, column, cause);
  return *result;
}

std::string TallyRows::ReadSide(int32_t number,
                                const std::vector<TallyCell>& cells) const {
  static constexpr char kInside[] = " w";
  static constexpr char kOutside[] = " z";
  // The surface column is read first. The yes/no internal flag is consulted only when that column
  // has no cell, and yes means internal. An unrecognised value in either column fails rather than
  // being guessed.
  const TallyColumn& surface = Column(TallyField::kSurface);
  if (const TallyCell* cell = CellOf(surface, cells)) {
    const std::string value = FoldText(cell->text);
    if (IsOneOf(value, {"internal", "int", "int.", "id", "i", "inside",
                        "wewnętrzna", "wewn.", "wewn", "w"})) {
      return kInside;
    }
    if (IsOneOf(value, {"external", "ext", "ext.", "od", "e", "outside",
                        "zewnętrzna", "zewn.", "zewn", "z"})) {
      return kOutside;
    }
    Fail(number, surface,
         "wartość " + Quoted(Shown(value)) +
             " nie mówi, czy ubytek jest wewnętrzny, czy zewnętrzny "
             "(Internal/External, "
             "Int/Ext, ID/OD)");
  }
  const TallyColumn& flag = Column(TallyField::kInternalFlag);
  if (const TallyCell* cell = CellOf(flag, cells)) {
    const std::string value = FoldText(cell->text);
    if (IsOneOf(value, {"yes", "y", "true", "1", "tak", "t"})) return kInside;
    if (IsOneOf(value, {"no", "n", "false", "0", "nie"})) return kOutside;
    Fail(
        number, flag,
        "wartość " + Quoted(Shown(value)) + " nie jest odpowiedzią YES ani NO");
  }
  return "  ";  // unknown: two blanks keep the listings' columns aligned
}

std::string TallyRows::Where(int32_t number) const {
  std::string where = "Plik " + source_.file;
  if (!source_.sheet.empty()) where += ", arkusz " + Quoted(source_.sheet);
  return where + ", wiersz " + std::to_string(number);
}

std::string TallyRows::ColumnName(const TallyColumn& column) const {
  // Letters are used when the source asks for them, otherwise 1-based numbers: index 2 -> "C" or
  // "3".
  const std::string id = source_.column_letters
                             ? ColumnLetters(column.index)
                             : std::to_string(column.index + 1);
  return id + " (" + Quoted(column.header) + ")";
}

// Always throws. Callers rely on that and dereference optionals right after a failed check. The
// error carries the row number and the 1-based column.
void TallyRows::Fail(int32_t number, const TallyColumn& column,
                     const std::string& cause) const {
  throw TallyError(
      Where(number) + ", kolumna " + ColumnName(column) + ": " + cause + ".",
      number, column.index + 1);
}

// Always throws, naming the row without a column.
void TallyRows::FailRow(int32_t number, const std::string& cause) const {
  throw TallyError(Where(number) + ": " + cause + ".", number);
}

}  // namespace tubalis
