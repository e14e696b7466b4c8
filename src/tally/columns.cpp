/*
 * Recognises the headers of a tally report's columns as the fields and units the reader knows. A
 * header is first folded: ASCII and Polish capitals are lowered, apostrophe variants become one,
 * and each run of blanks becomes one space. SplitHeader then strips a trailing bracketed unit, and
 * MatchColumnName looks up the rest in kColumnNames, returning the field and its rank among that
 * field's names. ParseUnit finds the unit in kUnitNames with its blanks removed, and UnitFitsField
 * says whether that unit suits the field. FieldName, ExampleNames and AcceptedUnits give the
 * Polish texts that name fields and units.
 */
#include "tally/columns.h"

#include <array>
#include <cstddef>

namespace tubalis {
namespace {

struct NamedField {
  // This must be in FoldText's form (lower case, single spaces), because MatchColumnName compares
  // it byte for byte with a folded header.
  const char* name;  // folded
  TallyField field;
};

// Names seen in real reports first, then what an engineer would also write.
// Within one field the order is the preference when a report has two such
// columns.
constexpr NamedField kColumnNames[] = {
    {"log dist.", TallyField::kDistance},
    {"log dist", TallyField::kDistance},
    {"log distance", TallyField::kDistance},
    {"log. dist.", TallyField::kDistance},
    {"ili wheel count", TallyField::kDistance},
    {"wheel count", TallyField::kDistance},
    {"abs. distance", TallyField::kDistance},
    {"abs distance", TallyField::kDistance},
    {"absolute distance", TallyField::kDistance},
    {"distance", TallyField::kDistance},
    {"chainage", TallyField::kDistance},
    {"odległość", TallyField::kDistance},
    {"położenie", TallyField::kDistance},

    {"event", TallyField::kEvent},
    {"event description", TallyField::kEvent},
    {"feature type", TallyField::kEvent},
    {"feature identification", TallyField::kEvent},
    {"anomaly identification", TallyField::kEvent},
    {"feature", TallyField::kEvent},
    {"feature description", TallyField::kEvent},
    {"zdarzenie", TallyField::kEvent},

    {"wt", TallyField::kWall},
    {"t", TallyField::kWall},
    {"wt nom", TallyField::kWall},
    {"wt nom.", TallyField::kWall},
    {"nominal thickness", TallyField::kWall},
    {"wall thickness", TallyField::kWall},
    {"nominal wall thickness", TallyField::kWall},
    {"nominal wt", TallyField::kWall},
    {"grubość ścianki", TallyField::kWall},
    {"ścianka", TallyField::kWall},

    {"depth", TallyField::kDepth},
    {"metal loss depth", TallyField::kDepth},
    {"max depth", TallyField::kDepth},
    {"max. depth", TallyField::kDepth},
    {"peak depth", TallyField::kDepth},
    {"głębokość", TallyField::kDepth},

    {"length", TallyField::kLength},
    {"axial length", TallyField::kLength},
    {"długość", TallyField::kLength},

    {"width", TallyField::kWidth},
    {"circumferential width", TallyField::kWidth},
    {"szerokość", TallyField::kWidth},

    {"o'clock", TallyField::kClock},
    {"clock", TallyField::kClock},
    {"clock position", TallyField::kClock},
    {"o'clock position", TallyField::kClock},
    {"godzina", TallyField::kClock},
    {"godz.", TallyField::kClock},

    {"id/od", TallyField::kSurface},
    {"surface location", TallyField::kSurface},
    {"surface", TallyField::kSurface},
    {"int/ext", TallyField::kSurface},
    {"int./ext.", TallyField::kSurface},
    {"z/w", TallyField::kSurface},
    {"internal", TallyField::kInternalFlag},

    {"smys", TallyField::kSmys},
    {"specified minimum yield strength", TallyField::kSmys},
    {"yield strength", TallyField::kSmys},

    {"mop", TallyField::kPressure},
    {"maop", TallyField::kPressure},
    {"evaluation pressure", TallyField::kPressure},
    {"operating pressure", TallyField::kPressure},

    {"pipe diameter (o.d.)", TallyField::kDiameter},
    {"od", TallyField::kDiameter},
    {"o.d.", TallyField::kDiameter},
    {"outside diameter", TallyField::kDiameter},
    {"outer diameter", TallyField::kDiameter},
    {"pipe diameter", TallyField::kDiameter},
    {"diameter", TallyField::kDiameter},
    {"średnica", TallyField::kDiameter},

    {"joint number", TallyField::kJoint},
    {"j. no.", TallyField::kJoint},
    {"joint no.", TallyField::kJoint},
    {"joint no", TallyField::kJoint},
    {"joint #", TallyField::kJoint},
    {"joint", TallyField::kJoint},
    {"nr odcinka", TallyField::kJoint},

    {"erf", TallyField::kVendorErf},
    {"estimated repair factor", TallyField::kVendorErf},
    {"psafe", TallyField::kVendorSafePressure},
    {"p safe", TallyField::kVendorSafePressure},
    {"safe pressure", TallyField::kVendorSafePressure},
    {"safe operating pressure", TallyField::kVendorSafePressure},

    {"metal loss depth tolerance", TallyField::kDepthTolerance},
    {"depth tolerance", TallyField::kDepthTolerance},
    {"tolerance", TallyField::kDepthTolerance},
    {"sizing tolerance", TallyField::kDepthTolerance},
    {"tolerancja głębokości", TallyField::kDepthTolerance},
    {"tolerancja", TallyField::kDepthTolerance},

    {"metal loss depth + tolerance", TallyField::kDepthWithTolerance},
    {"depth + tolerance", TallyField::kDepthWithTolerance},
    {"metal loss depth+tolerance", TallyField::kDepthWithTolerance},
    {"depth+tolerance", TallyField::kDepthWithTolerance},
    {"głębokość z tolerancją", TallyField::kDepthWithTolerance},

    {"dimension classification", TallyField::kShapeClass},
    {"dimension class", TallyField::kShapeClass},
    {"anomaly class", TallyField::kShapeClass},
};

struct NamedUnit {
  // Blanks are removed because ParseUnit strips every space before comparing, so "N / mm2" folded
  // and "n/mm2" are one unit.
  const char* name;  // folded, blanks removed
  TallyUnit unit;
};

// The empty and "-" entries let "[]" or "[ - ]" stand for a column without a unit.
constexpr NamedUnit kUnitNames[] = {
    {"", TallyUnit::kNone},
    {"-", TallyUnit::kNone},
    {"m", TallyUnit::kMetre},
    {"km", TallyUnit::kKilometre},
    {"ft", TallyUnit::kFoot},
    {"ft.", TallyUnit::kFoot},
    {"feet", TallyUnit::kFoot},
    {"mm", TallyUnit::kMillimetre},
    {"in", TallyUnit::kInch},
    {"in.", TallyUnit::kInch},
    {"inch", TallyUnit::kInch},
    {"inches", TallyUnit::kInch},
    {"%", TallyUnit::kPercent},
    {"%wt", TallyUnit::kPercent},
    {"%t", TallyUnit::kPercent},
    {"%nwt", TallyUnit::kPercent},
    {"mpa", TallyUnit::kMpa},
    {"n/mm2", TallyUnit::kMpa},
    {"n/mm²", TallyUnit::kMpa},
    {"bar", TallyUnit::kBar},
    {"barg", TallyUnit::kBar},
    {"kpa", TallyUnit::kKpa},
    {"psi", TallyUnit::kPsi},
    {"psig", TallyUnit::kPsi},
    {"ksi", TallyUnit::kKsi},
    {"hh:mm", TallyUnit::kHoursMinutes},
    {"h:mm", TallyUnit::kHoursMinutes},
    {"hh:mm:ss", TallyUnit::kHoursMinutes},
    {"h", TallyUnit::kHours},
    {"hr", TallyUnit::kHours},
};

// The UTF-8 upper-case Polish letters and their lower-case forms.
struct LetterCase {
  std::string_view upper;
  std::string_view lower;
};
// Only these nine capitals are lowered. Any other non-ASCII capital passes through FoldText
// unchanged.
constexpr LetterCase kPolishLetters[] = {
    {"Ą", "ą"}, {"Ć", "ć"}, {"Ę", "ę"}, {"Ł", "ł"}, {"Ń", "ń"},
    {"Ó", "ó"}, {"Ś", "ś"}, {"Ź", "ź"}, {"Ż", "ż"},
};
// Each of these becomes an ASCII apostrophe, so a header "O’clock" folds to "o'clock" and matches
// the table.
constexpr std::string_view kApostrophes[] = {"’", "‘", "`", "´"};
// The no-break space in UTF-8. FoldText treats it as a blank, like the ASCII whitespace bytes.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Only ' ' is trimmed. That is enough for folded text, whose only blanks are single spaces.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The unit of a folded header: "[…]" at its end, or "(…)" holding a unit.
// `name` keeps what stands in front of it.
bool TakeUnit(std::string& name, std::string& unit);

// A vendor's remark in round brackets behind a unit ("… [%] (includes
// seamless and HAZ)") is dropped, so that the unit before it is found.
bool TakeUnitBeforeRemark(std::string& name, std::string& unit) {
  // For example, "depth [%] (includes seamless and haz)": the last '(' opens the remark, the text
  // before it trimmed is "depth [%]", and TakeUnit on that gives name "depth" and unit "%". A '('
  // at position 0 is rejected, because nothing would stand before the remark.
  if (name.empty() || name.back() != ')') return false;
  const std::size_t at = name.rfind('(');
  if (at == std::string::npos || at == 0) return false;
  std::string before(Trim(std::string_view(name).substr(0, at)));
  if (before.empty() || (before.back() != ']' && before.back() != ')'))
    return false;
  std::string unit_before;
  // If no unit stands before the remark, nothing is changed, so the whole header, remark included,
  // stays the name. The recursion ends because `before` is always shorter than `name`.
  if (!TakeUnit(before, unit_before)) return false;
  name = std::move(before);
  unit = std::move(unit_before);
  return true;
}

// For example, "głębokość [mm]" gives unit "mm" and name "głębokość"; the substring skips both the
// opening and the closing bracket. For ']' the last '[' is used, so "a [b] [mm]" yields "mm".
bool TakeUnit(std::string& name, std::string& unit) {
  if (name.empty()) return false;
  const char close = name.back();
  const char open = close == ']' ? '[' : (close == ')' ? '(' : '\0');
  if (open == '\0') return false;
  const std::size_t at = name.rfind(open);
  if (at == std::string::npos) return false;
  const std::string inside(
      Trim(std::string_view(name).substr(at + 1, name.size() - at - 2)));
  // Square brackets accept any content, which the caller then checks with ParseUnit. Round
  // brackets count only when they hold a known unit. "pipe diameter (o.d.)" holds none, and with
  // no unit before it, it stays whole, matching that entry in kColumnNames.
  if (open == '(' && !ParseUnit(inside))
    return TakeUnitBeforeRemark(name, unit);
  unit = inside;
  name = std::string(Trim(std::string_view(name).substr(0, at)));
  return true;
}

}  // namespace

std::string FoldText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool blank = false;
  for (std::size_t i = 0; i < utf8.size();) {
    // substr clamps its count at the end of the text and i never passes utf8.size(), so checking
    // two bytes at the last position cannot throw.
    if (IsBlankByte(utf8[i]) || utf8.substr(i, 2) == kNoBreakSpace) {
      i += IsBlankByte(utf8[i]) ? 1 : 2;
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    const char c = utf8[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      ++i;
      continue;
    }
    bool replaced = false;
    for (const LetterCase& letter : kPolishLetters) {
      if (utf8.substr(i, letter.upper.size()) == letter.upper) {
        out += letter.lower;
        i += letter.upper.size();
        replaced = true;
        break;
      }
    }
    // The !replaced guard keeps a Polish letter just lowered from also being tested here, and
    // stops after the first apostrophe matched.
    for (std::string_view apostrophe : kApostrophes) {
      if (!replaced && utf8.substr(i, apostrophe.size()) == apostrophe) {
        out += '\'';
        i += apostrophe.size();
        replaced = true;
      }
    }
    if (!replaced) out += utf8[i++];
  }
  return out;
}

// A header with no trailing bracket, or with a round bracket holding no unit, keeps its whole
// folded text as the name, and has_unit is false.
HeaderText SplitHeader(std::string_view utf8) {
  HeaderText header;
  header.name = FoldText(utf8);
  header.has_unit = TakeUnit(header.name, header.unit);
  return header;
}

// The text must already be folded: "MPa" matches only as "mpa". An empty string parses as kNone.
std::optional<TallyUnit> ParseUnit(std::string_view folded) {
  const std::string bare = WithoutBlanks(folded);
  for (const NamedUnit& named : kUnitNames) {
    if (bare == named.name) return named.unit;
  }
  return std::nullopt;
}

// rank counts the earlier table entries of the same field, so "wt nom" gives kWall with rank 2,
// after "wt" and "t". A lower rank is the preferred name. Only exact matches count, and each
// TallyField value must be below kTallyFieldCount to index rank.
std::optional<ColumnMatch> MatchColumnName(std::string_view folded_name) {
  std::array<int, kTallyFieldCount> rank{};
  for (const NamedField& named : kColumnNames) {
    const int field = static_cast<int>(named.field);
    if (folded_name == named.name) return ColumnMatch{named.field, rank[field]};
    ++rank[field];
  }
  return std::nullopt;
}

// Distances take no mm or inch, and percent fits only the three depth fields. The text fields
// accept any unit.
bool UnitFitsField(TallyField field, TallyUnit unit) {
  switch (field) {
    case TallyField::kDistance:
      return unit == TallyUnit::kMetre || unit == TallyUnit::kKilometre ||
             unit == TallyUnit::kFoot;
    case TallyField::kWall:
    case TallyField::kLength:
    case TallyField::kWidth:
    case TallyField::kDiameter:
      return unit == TallyUnit::kMillimetre || unit == TallyUnit::kInch;
    case TallyField::kDepth:
    case TallyField::kDepthTolerance:
    case TallyField::kDepthWithTolerance:
      return unit == TallyUnit::kMillimetre || unit == TallyUnit::kInch ||
             unit == TallyUnit::kPercent;
    case TallyField::kClock:
      return unit == TallyUnit::kNone || unit == TallyUnit::kHoursMinutes ||
             unit == TallyUnit::kHours;
    case TallyField::kSmys:
      return unit == TallyUnit::kMpa || unit == TallyUnit::kPsi ||
             unit == TallyUnit::kKsi;
    case TallyField::kPressure:
    case TallyField::kVendorSafePressure:
      return unit == TallyUnit::kMpa || unit == TallyUnit::kBar ||
             unit == TallyUnit::kKpa || unit == TallyUnit::kPsi;
    case TallyField::kVendorErf:
      return unit == TallyUnit::kNone;
    case TallyField::kEvent:
    case TallyField::kSurface:
    case TallyField::kInternalFlag:
    case TallyField::kJoint:
    case TallyField::kShapeClass:
      return true;  // texts: a unit there says nothing
  }
  // Reached only for a value outside the enumerators, which then fits no unit.
  return false;
}

// Returns "" for a value outside the enumerators.
const char* FieldName(TallyField field) {
  switch (field) {
    case TallyField::kDistance:
      return "odległość";
    case TallyField::kEvent:
      return "rodzaj zdarzenia";
    case TallyField::kWall:
      return "grubość ścianki";
    case TallyField::kDepth:
      return "głębokość";
    case TallyField::kLength:
      return "długość";
    case TallyField::kWidth:
      return "szerokość";
    case TallyField::kClock:
      return "położenie godzinowe";
    case TallyField::kSurface:
      return "powierzchnia (wewnętrzna/zewnętrzna)";
    case TallyField::kInternalFlag:
      return "ubytek wewnętrzny (tak/nie)";
    case TallyField::kSmys:
      return "SMYS";
    case TallyField::kPressure:
      return "ciśnienie operacyjne";
    case TallyField::kDiameter:
      return "średnica zewnętrzna";
    case TallyField::kJoint:
      return "numer odcinka";
    case TallyField::kVendorErf:
      return "ERF wykonawcy";
    case TallyField::kVendorSafePressure:
      return "ciśnienie bezpieczne wykonawcy";
    case TallyField::kDepthTolerance:
      return "tolerancja głębokości";
    case TallyField::kDepthWithTolerance:
      return "głębokość z tolerancją";
    case TallyField::kShapeClass:
      return "klasa wymiarowa wykonawcy";
  }
  return "";
}

// The first five fields get a short list written as reports spell them ("WT", "ILI"). Every other
// field lists all its table names in table order, each in Polish quotes and joined by ", ". For
// example, kSmys gives „smys”, „specified minimum yield strength”, „yield strength”.
std::string ExampleNames(TallyField field) {
  switch (field) {
    case TallyField::kDistance:
      return "„log dist.”, „log distance”, „ILI wheel count”, „abs. distance”";
    case TallyField::kEvent:
      return "„event”, „event description”, „feature type”, „feature "
             "identification”";
    case TallyField::kWall:
      return "„WT”, „t”, „wt nom”, „nominal thickness”, „wall thickness”";
    case TallyField::kDepth:
      return "„depth”, „metal loss depth”, „max depth”";
    case TallyField::kLength:
      return "„length”";
    default:
      break;
  }
  std::string out;
  for (const NamedField& named : kColumnNames) {
    if (named.field != field) continue;
    out += (out.empty() ? "„" : ", „") + std::string(named.name) + "”";
  }
  return out;
}

// Returns Polish text naming the units each field takes. The text fields, which take any unit,
// read „dowolna”.
std::string AcceptedUnits(TallyField field) {
  switch (field) {
    case TallyField::kDistance:
      return "[m], [km] lub [ft]";
    case TallyField::kWall:
    case TallyField::kLength:
    case TallyField::kWidth:
    case TallyField::kDiameter:
      return "[mm] lub [in]";
    case TallyField::kDepth:
    case TallyField::kDepthTolerance:
    case TallyField::kDepthWithTolerance:
      return "[%], [mm] lub [in]";
    case TallyField::kClock:
      return "[hh:mm] lub [h]";
    case TallyField::kSmys:
      return "[MPa], [psi] lub [ksi]";
    case TallyField::kPressure:
    case TallyField::kVendorSafePressure:
      return "[MPa], [bar], [kPa] lub [psi]";
    case TallyField::kVendorErf:
      return "bez jednostki";
    default:
      return "dowolna";
  }
}

}  // namespace tubalis
