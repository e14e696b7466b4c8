// Recognition of a vendor tally's columns by the names in its header row.
// A name is compared without case, with runs of blanks and line breaks folded
// to one blank; its unit stands in square brackets behind it ("Log Dist.
// [m]"), or in round ones when they hold a known unit ("Depth (%)").
#ifndef TUBALIS_TALLY_COLUMNS_H_
#define TUBALIS_TALLY_COLUMNS_H_

#include <optional>
#include <string>
#include <string_view>

namespace tubalis {

// What a column holds.
enum class TallyField {
  kDistance,  // along the line
  kEvent,     // the feature's kind: metal loss, girth weld, valve, ...
  kWall,
  kDepth,  // in % of the wall or in a length unit
  kLength,
  kWidth,
  kClock,
  kSurface,       // Internal/External, Int/Ext, ID/OD
  kInternalFlag,  // YES/NO: is the loss internal
  kSmys,
  kPressure,  // the operating pressure: MOP, MAOP, evaluation pressure
  kDiameter,
  kJoint,
  kVendorErf,
  kVendorSafePressure,
  kDepthTolerance,     // the tool's sizing tolerance, % of wall or length
  kDepthWithTolerance, // the depth plus that tolerance, likewise
  kShapeClass,         // the vendor's dimension class: GENE, PITT, ...
};
constexpr int kTallyFieldCount = 18;

enum class TallyUnit {
  kNone,  // no unit given, or "[-]"
  kMetre,
  kKilometre,
  kFoot,
  kMillimetre,
  kInch,
  kPercent,
  kMpa,
  kBar,
  kKpa,
  kPsi,
  kKsi,
  kHoursMinutes,
  kHours,
};

// A header cell taken apart into its folded name and its unit text.
//   "Log Dist.\n  [m]" -> {"log dist.", "m", true}
//   "Depth (%)"        -> {"depth", "%", true}
//   "Pipe Diameter (O.D.)" -> {"pipe diameter (o.d.)", "", false}
//   "Depth Tolerance [%] (HAZ specs)" -> {"depth tolerance", "%", true}
struct HeaderText {
  std::string name;
  std::string unit;
  bool has_unit = false;
};
HeaderText SplitHeader(std::string_view utf8);

// Lower case (ASCII and the Polish letters), runs of blanks, NBSP and line
// breaks folded to one blank, none at either end; typographic apostrophes
// become "'".
//   "  O’Clock\r\nPosition " -> "o'clock position", "GŁĘBOKOŚĆ" -> "głębokość"
std::string FoldText(std::string_view utf8);

// The unit named by a folded unit text; nullopt for one not known here.
//   "ft." -> kFoot, "%wt" -> kPercent, "hh:mm" -> kHoursMinutes,
//   "-" / "" -> kNone, "furlong" -> nullopt
std::optional<TallyUnit> ParseUnit(std::string_view folded);

// The field a folded column name stands for and the rank of that name
// among the field's names (0 first): when two columns name one field, the
// lower rank is taken ("log dist." before "abs. distance").
//   "log dist." -> {kDistance, 0}, "wt" -> {kWall, 0}, "remarks" -> nullopt
struct ColumnMatch {
  TallyField field;
  int rank;
};
std::optional<ColumnMatch> MatchColumnName(std::string_view folded_name);

// Whether `unit` is one the field's numbers may be given in (kNone only for
// fields without a dimension or with a default: clock, texts, ERF).
bool UnitFitsField(TallyField field, TallyUnit unit);

// Polish name of a field for messages: "odległość", "głębokość", ...
const char* FieldName(TallyField field);

// Names a field is recognised by, for messages:
//   kDistance -> "„log dist.”, „log distance”, „ILI wheel count”, „abs.
//   distance”"
std::string ExampleNames(TallyField field);

// The units a field accepts, for messages: kWall -> "[mm] lub [in]".
std::string AcceptedUnits(TallyField field);

}  // namespace tubalis

#endif  // TUBALIS_TALLY_COLUMNS_H_
