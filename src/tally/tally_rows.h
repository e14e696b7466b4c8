// The reading of a tally's rows, shared by the CSV and the XLSX reader:
// finding the header row, telling the columns and their units, and turning
// each row into a defect, a girth weld or nothing.
//
// Rows:
//   - The header is the first row, among the first kHeaderSearchRows rows
//     that hold anything, naming distance, event, depth, length and wall.
//     A row right behind it that holds only units ("[m]", "mm", "%") gives
//     the units its columns lack.
//   - Event names containing "metal loss", "corrosion" or "cluster" (any
//     case; "ubytek" and "korozj" too) are defects, unless they also say
//     "manufactur" (mill anomalies, left out). A "cluster" row is a defect
//     marked as the vendor's cluster. "Girth weld", "girthweld", "GW",
//     "weld", "circumferential weld", "spoina obwodowa" or "spoina" (the whole
//     event) is a girth weld. Every other row (valves, bends, tees, ...) only
//     gives the values carried forward.
//   - Repair and casing regions: a row whose event starts a region ("Start
//     Sleeve", "Area Start Sleeve", "Sleeve Start") opens it and the row
//     that ends it ("End Sleeve", "Area End Sleeve", "Sleeve End") closes
//     it, for sleeve, composite wrap, recoat, casing and repair marker; an
//     end closes the innermost open start of its kind. A start without its
//     end or an end without a start is a warning, and that region is not
//     used.
//   - Reference markers: above-ground markers ("AGM", "Above Ground
//     Marker", any "Marker" but a repair marker), valves and tees (hot-tap
//     tees too); a region's start or end row ("Area Start Tee") is none.
//     Its description is the event, and the comments column's text after
//     ": " ("Comments", "Comment", "Remarks", "Uwagi").
//   - Wall, SMYS, operating pressure and the joint number are carried
//     forward from the last row that gave them (any kind of row); a girth
//     weld starts a joint, so its joint number, even an empty one, replaces
//     the carried one.
//   - Depth: a depth in a length unit wins over one in %; a depth in % is
//     taken of the row's wall (its own or the carried one).
//   - Dimension class (metal-loss rows only): the vendor's code (GENE, PITT,
//     AXGR, CIGR, PINH, AXSL, CISL) or the class's English name; a code not
//     known is left out, with one warning for the file naming its first row.
//   - Tolerance (metal-loss rows only): the tool's depth tolerance and the
//     depth with it, in % of the wall or a length unit, a leading "±" or
//     "+/-" accepted; a tolerance at or beyond the wall, a depth with
//     tolerance below the depth, is refused. Only the depth with tolerance
//     given: the tolerance is its difference from the depth.
//   - Numbers: [+|-] digits [mark digits] [E [+|-] digits]. In a file
//     separated by commas the mark is the point; otherwise the first number
//     written with a point or a comma decides, and the other mark is refused
//     from then on. Empty cells and "-", "--", "—", "n/a", "na" are empty.
//   - Clock: "h:mm" or "h:mm:ss", hours as a number, or (XLSX) a number
//     formatted as a time of day, a fraction of a day rounded to the second.
#ifndef TUBALIS_TALLY_TALLY_ROWS_H_
#define TUBALIS_TALLY_TALLY_ROWS_H_

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "job/job.h"
#include "tally/columns.h"
#include "tally/decimal.h"

namespace tubalis {

constexpr int kHeaderSearchRows = 50;
// The table's numbers are 32-bit; a million defects is far beyond any run.
constexpr int kMaxTallyDefects = 1'000'000;

struct TallyCell {
  enum class Kind { kEmpty, kText, kNumber };
  Kind kind = Kind::kEmpty;
  std::string text;          // UTF-8; for kNumber the number as stored
  bool time_format = false;  // kNumber shown as a time of day (XLSX)
  bool date_format = false;  // kNumber shown as a calendar date (XLSX)
};

// Where messages point.
struct TallySource {
  std::string file;             // the path as given
  std::string sheet;            // XLSX sheet name (UTF-8), "" for CSV
  bool column_letters = false;  // "kolumna G" (XLSX) or "kolumna 7" (CSV)
};

enum class DecimalMarkRule {
  kPoint,         // a CSV file separated by commas; XLSX numbers
  kFirstDecides,  // a CSV file separated by semicolons or tabs, XLSX texts
};

// What the CSV and XLSX readers hand a table's rows to: a tally, or any
// other table read as one (the field's measurements).
class TableRows {
 public:
  virtual ~TableRows() = default;

  // One row of the file, its 1-based number and its cells by 0-based column.
  // Returns false when no further row is wanted.
  virtual bool Row(int32_t number, const std::vector<TallyCell>& cells) = 0;
  virtual bool HeaderFound() const = 0;
  // How close the best header candidate came; compares readings of one
  // file by different separators or sheets.
  virtual int HeaderScore() const = 0;
  // The error that says which columns the file lacks.
  virtual TallyError NoHeaderError() const = 0;
  [[noreturn]] void ThrowNoHeader() const { throw NoHeaderError(); }
};

// A reader's rows for one way of reading a file: its source (the sheet) and
// its decimal mark rule (by the CSV separator).
using TableRowsFactory = std::function<std::unique_ptr<TableRows>(
    const TallySource& source, DecimalMarkRule mark_rule)>;

// What a tally holds, before it goes into the job.
struct TallyContents {
  std::vector<TDefect> defects;  // Nr, Position ... Wall and the tally fields
  std::vector<TWeld> welds;
  std::optional<double> diameter;  // mm, when the report gives one
  bool joint_smys = false;         // some defect has the report's SMYS
  bool joint_pressure = false;     // some defect has the report's pressure
  std::string sheet;               // the sheet read (XLSX)
  std::vector<TRegion> regions;    // paired regions, by their end row
  std::vector<TMarker> markers;    // in the report's order
  std::vector<std::string> warnings;  // UTF-8 sentences naming the row
  // The columns left out (TallyColumnRules), one UTF-8 sentence each
  // naming the column; not among `warnings`.
  std::vector<std::string> column_warnings;
};

// How the columns whose values the user may give, or which serve only for
// comparison, are taken. Every other column must carry a unit that fits it.
//   - The outside diameter is read only with read_diameter.
//   - A depth-tolerance or depth-with-tolerance column without a unit is
//     refused, the refusal ending with tolerance_request, unless the user
//     gives the tolerance (tolerance_given) or the report is a previous run
//     (whose tolerance is never used): then it is left out with a warning.
//   - The vendor's safe pressure without a unit that fits, and the
//     vendor's ERF with a unit, are left out with a warning: they are shown
//     for comparison only.
struct TallyColumnRules {
  bool read_diameter = true;
  bool tolerance_given = false;
  bool previous_run = false;
  std::string tolerance_request = "albo podaj --tolerance";
};

// The column of a field in the header, with its unit.
struct TallyColumn {
  int index = -1;  // 0-based; -1 = no such column
  TallyUnit unit = TallyUnit::kNone;
  bool unit_known = true;  // false: the unit text is not one known here
  std::string unit_text;
  std::string header;  // the cell as written (UTF-8)
  int rank = INT_MAX;
};

class TallyRows : public TableRows {
 public:
  TallyRows(TallySource source, DecimalMarkRule mark_rule,
            const TallyColumnRules& rules);

  // One row of the file, its 1-based number and its cells by 0-based column.
  // Returns false when no further row is wanted: no header was found among
  // the first rows. Throws TallyError for a row that cannot be read.
  bool Row(int32_t number, const std::vector<TallyCell>& cells) override;

  bool HeaderFound() const override { return header_row_ != 0; }

  // How many of the five needed fields the best header candidate names;
  // 5 once the header is found. Compares readings of one file by different
  // separators or sheets.
  int HeaderScore() const override { return best_.score; }

  // The TallyError that names the missing columns of the best candidate
  // and lists the headers read.
  TallyError NoHeaderError() const override;

  // The contents read; call once all rows are fed and the header found.
  TallyContents Finish();

 private:
  struct Candidate {
    int score = -1;
    int32_t row = 0;
    std::vector<std::string> headers;  // non-empty cells, UTF-8
    std::array<bool, kTallyFieldCount> named{};
  };

  bool SearchHeader(int32_t number, const std::vector<TallyCell>& cells);
  void TakeHeader(int32_t number, const std::vector<TallyCell>& cells);
  bool TakeUnitsRow(const std::vector<TallyCell>& cells);
  void CheckUnits();
  // Whether a column whose unit does not fit is left out rather than
  // refused (see TallyColumnRules); with a warning naming it when so.
  bool LeaveOut(TallyField field, TallyColumn& column,
                const std::string& cause);
  void ReadDataRow(int32_t number, const std::vector<TallyCell>& cells);
  void ReadCarried(int32_t number, const std::vector<TallyCell>& cells);
  void ReadDefect(int32_t number, const std::vector<TallyCell>& cells,
                  bool cluster);
  void ReadWeld(int32_t number, const std::vector<TallyCell>& cells);
  // The tolerance columns of a defect's row, into `defect` (Depth and Wall
  // already read).
  void ReadTolerance(int32_t number, const std::vector<TallyCell>& cells,
                     TDefect& defect);
  // A length in mm from a column in % of the wall or a length unit, with an
  // optional leading "±" or "+/-".
  std::optional<Decimal> ToleranceMm(int32_t number, const TallyColumn& column,
                                     const std::vector<TallyCell>& cells);
  // The vendor's dimension class of a defect's row, nullopt where the cell
  // is empty or its code is not known (those counted for one warning).
  std::optional<ShapeClass> ReadShapeClass(int32_t number,
                                           const std::vector<TallyCell>& cells);
  // A region's start or end row, or a reference marker; other rows pass.
  void ReadReference(int32_t number, const std::vector<TallyCell>& cells,
                     const TallyCell& event);
  void Warn(int32_t number, const std::string& cause);

  // The cell of a field's column in a row, nullptr when the field has no
  // column or the cell is empty (or a placeholder such as "n/a").
  const TallyCell* CellOf(const TallyColumn& column,
                          const std::vector<TallyCell>& cells) const;
  std::optional<Decimal> NumberOf(int32_t number, const TallyColumn& column,
                                  const std::vector<TallyCell>& cells);
  Decimal NumberIn(int32_t number, const TallyColumn& column,
                   const TallyCell& cell);
  // The value converted to the job's unit (m, mm, MPa), as a double.
  double ToJobDouble(int32_t number, const TallyColumn& column,
                     const Decimal& value) const;
  Decimal ToJobUnit(const TallyColumn& column, const Decimal& value) const;
  double ReadClock(int32_t number, const TallyColumn& column,
                   const TallyCell& cell);
  std::string ReadSide(int32_t number,
                       const std::vector<TallyCell>& cells) const;

  [[noreturn]] void Fail(int32_t number, const TallyColumn& column,
                         const std::string& cause) const;
  [[noreturn]] void FailRow(int32_t number, const std::string& cause) const;
  std::string Where(int32_t number) const;
  std::string ColumnName(const TallyColumn& column) const;
  const TallyColumn& Column(TallyField field) const {
    return columns_[static_cast<std::size_t>(field)];
  }

  TallySource source_;
  char mark_ = 0;  // the file's decimal mark once decided
  TallyColumnRules rules_;
  int rows_seen_ = 0;
  Candidate best_;
  int32_t header_row_ = 0;
  bool units_checked_ = false;
  std::array<TallyColumn, kTallyFieldCount> columns_{};
  TallyColumn depth_percent_;  // columns_[kDepth] holds the depth in length
  int comments_index_ = -1;    // the comments column, 0-based; -1 = none

  // Rows whose dimension class is no code known here: the first one's row
  // and text, for the one warning of the file.
  int unknown_shape_rows_ = 0;
  int32_t unknown_shape_row_ = 0;
  std::string unknown_shape_text_;

  // Region starts not yet ended, per kind (RegionKind's order), innermost
  // last.
  struct OpenRegion {
    int32_t row = 0;
    double position = 0;
    std::string event;  // as written, for the warning
  };
  std::array<std::vector<OpenRegion>, 5> open_regions_;

  // Carried forward.
  std::optional<Decimal> wall_mm_;
  double smys_ = 0;
  double pressure_ = 0;
  std::string joint_;  // Windows-1250
  std::optional<Decimal> diameter_mm_;
  int32_t diameter_row_ = 0;

  TallyContents contents_;
};

// The kind of a row by its event text.
enum class TallyEvent { kOther, kMetalLoss, kCluster, kGirthWeld };
//   "Metal Loss" / "CORROSION" -> kMetalLoss, "Metal loss cluster" ->
//   kCluster, "Metal Loss - Manufacturing" -> kOther, "Girth Weld" ->
//   kGirthWeld, "Valve" -> kOther
TallyEvent ClassifyEvent(std::string_view utf8);

// A row that starts or ends a region of a known kind, by its event text
// (without case, blanks folded, "-" and "_" as blanks):
//   "Start Composite Wrap", "Area Start Composite Wrap", "composite wrap
//   start" -> {kCompositeWrap, start}; "End Recoat" -> {kRecoat, end};
//   "Area Start Tee" -> nullopt (no region kind); "Sleeve" -> nullopt
struct RegionBoundary {
  RegionKind kind;
  bool start;
};
std::optional<RegionBoundary> ClassifyRegionBoundary(std::string_view utf8);

// Whether the event is a reference point for the crew:
//   "AGM", "Above Ground Marker", "Line Marker", "Valve", "Hot Tap Tee",
//   "Tee" -> true; "Repair Marker", "Start Repair Marker", "Area Start Tee",
//   "Girth Weld", "Bend" -> false
bool IsReferenceMarkerEvent(std::string_view utf8);

// Whether a folded column name names the comments column:
//   "comments", "comment", "remarks", "uwagi" -> true
bool IsCommentsColumnName(std::string_view folded_name);

}  // namespace tubalis

#endif  // TUBALIS_TALLY_TALLY_ROWS_H_
