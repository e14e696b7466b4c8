// The header names and units a tally's columns are recognised by.
#include "tally/columns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "row_name.h"
#include "tally/tally_rows.h"

namespace tubalis {
namespace {

// One row of the header table: the raw header cell, the field MatchColumnName must give for its
// name (nullopt where no field may match), and the unit ParseUnit must give for its bracketed part
// (kNone where there is none).
struct HeaderCase {
  const char* name;  // of the row
  const char* header;
  std::optional<TallyField> field;
  TallyUnit unit;
};

using F = TallyField;
using U = TallyUnit;

// Headers as vendors write them: cases differ, blank runs fold ("Nominal   Thickness"), a CR LF
// may split one name over two lines, units sit in square or round brackets, and names may be
// Polish. The last three rows check that lookalike names are not taken; "Distance to U/S GW [m]"
// still yields metre, so the unit is read whether or not the name matches.
const HeaderCase kHeaderCases[] = {
    {"LogDistMetres", "log dist. [m]", F::kDistance, U::kMetre},
    {"LogDistanceFeet", "Log Distance [ft]", F::kDistance, U::kFoot},
    {"WheelCountFeetWithPoint", "ILI Wheel Count [ft.]", F::kDistance,
     U::kFoot},
    {"WheelCount", "wheel count [m]", F::kDistance, U::kMetre},
    {"AbsDistanceKilometres", "Abs. Distance [km]", F::kDistance,
     U::kKilometre},
    {"Event", "Event", F::kEvent, U::kNone},
    {"EventDescription", "Event Description", F::kEvent, U::kNone},
    {"FeatureType", "FEATURE TYPE", F::kEvent, U::kNone},
    {"FeatureIdentification", "feature identification", F::kEvent, U::kNone},
    {"AnomalyIdentificationOnTwoLines", "Anomaly\r\nIdentification", F::kEvent,
     U::kNone},
    {"WtMillimetres", "WT [mm]", F::kWall, U::kMillimetre},
    {"WtInchesWithPoint", "Wt [in.]", F::kWall, U::kInch},
    {"TMillimetres", "t [mm]", F::kWall, U::kMillimetre},
    {"WtNom", "wt nom [mm]", F::kWall, U::kMillimetre},
    {"NominalThicknessBlanksFolded", "Nominal   Thickness  [in]", F::kWall,
     U::kInch},
    {"WallThicknessRoundBrackets", "Wall Thickness (mm)", F::kWall,
     U::kMillimetre},
    {"DepthPercent", "Depth [%]", F::kDepth, U::kPercent},
    {"DepthPercentOfWall", "Depth [%WT]", F::kDepth, U::kPercent},
    {"DepthPercentRoundBrackets", "depth (%)", F::kDepth, U::kPercent},
    {"MetalLossDepthMillimetres", "Metal Loss Depth [mm]", F::kDepth,
     U::kMillimetre},
    {"MaxDepthInches", "max depth [in]", F::kDepth, U::kInch},
    {"LengthMillimetres", "Length [mm]", F::kLength, U::kMillimetre},
    {"WidthInches", "Width [in]", F::kWidth, U::kInch},
    {"OClockHoursMinutes", "O'clock [hh:mm]", F::kClock, U::kHoursMinutes},
    {"OClockLowerCase", "o'clock", F::kClock, U::kNone},
    {"OClockTypographicApostrophe", "O\u2019clock", F::kClock, U::kNone},
    {"ClockPosition", "Clock Position", F::kClock, U::kNone},
    {"IdOd", "ID/OD", F::kSurface, U::kNone},
    {"SurfaceLocation", "Surface Location", F::kSurface, U::kNone},
    {"InternalYesNo", "internal", F::kInternalFlag, U::kNone},
    {"SmysPsi", "SMYS [PSI]", F::kSmys, U::kPsi},
    {"SmysMpa", "SMYS [MPa]", F::kSmys, U::kMpa},
    {"MopPsi", "MOP [PSI]", F::kPressure, U::kPsi},
    {"MaopBar", "MAOP [bar]", F::kPressure, U::kBar},
    {"EvaluationPressure", "Evaluation Pressure [MPa]", F::kPressure, U::kMpa},
    {"PipeDiameterOd", "Pipe Diameter (O.D.) [in]", F::kDiameter, U::kInch},
    {"OdMillimetres", "OD [mm]", F::kDiameter, U::kMillimetre},
    {"JointNumber", "Joint Number", F::kJoint, U::kNone},
    {"JNo", "J. no.", F::kJoint, U::kNone},
    {"VendorErf", "ERF", F::kVendorErf, U::kNone},
    {"VendorSafePressure", "Psafe [MPa]", F::kVendorSafePressure, U::kMpa},
    {"PolishUpperCase", "GŁĘBOKOŚĆ [%]", F::kDepth, U::kPercent},
    {"PolishDistance", "Odległość [m]", F::kDistance, U::kMetre},
    {"CommentsNotRecognised", "Comments", std::nullopt, U::kNone},
    {"DepthCommentNotRecognised", "Depth comment", std::nullopt, U::kNone},
    {"DistanceToWeldNotRecognised", "Distance to U/S GW [m]", std::nullopt,
     U::kMetre},
};

class HeaderRecognition : public ::testing::TestWithParam<HeaderCase> {};

// Splits the header, then checks name and unit separately; an unreadable unit counts as kNone
// through value_or, so a case expecting kNone covers both a missing and an unknown unit.
TEST_P(HeaderRecognition, GivesFieldAndUnit) {
  const HeaderCase& c = GetParam();
  const HeaderText header = SplitHeader(c.header);
  const auto match = MatchColumnName(header.name);
  // ASSERT rather than EXPECT, so a case expecting nullopt never reaches the dereference of
  // c.field below.
  ASSERT_EQ(match.has_value(), c.field.has_value()) << header.name;
  if (match) {
    EXPECT_EQ(match->field, *c.field);
  }
  EXPECT_EQ(ParseUnit(header.unit).value_or(U::kNone), c.unit) << header.unit;
}

INSTANTIATE_TEST_SUITE_P(Tally, HeaderRecognition,
                         ::testing::ValuesIn(kHeaderCases),
                         test_support::RowName<HeaderCase>);

// Names come back lower-cased. Round brackets split off a unit only when they hold one ("(%)"),
// while square brackets always do, even around a unit that ParseUnit then refuses.
TEST(HeaderRecognition, RoundBracketsAreAUnitOnlyWhenTheyHoldOne) {
  EXPECT_EQ(SplitHeader("Pipe Diameter (O.D.)").name, "pipe diameter (o.d.)");
  EXPECT_FALSE(SplitHeader("Pipe Diameter (O.D.)").has_unit);
  EXPECT_EQ(SplitHeader("Depth (%)").name, "depth");
  EXPECT_EQ(SplitHeader("Depth [furlong]").unit, "furlong");
  EXPECT_FALSE(ParseUnit("furlong").has_value());
}

// When two names match one field, the smaller rank marks the preferred column: log distance is
// preferred to absolute distance.
TEST(HeaderRecognition, OfTwoNamesForOneFieldTheEarlierRankWins) {
  const auto log = MatchColumnName("log dist.");
  const auto abs = MatchColumnName("abs. distance");
  ASSERT_TRUE(log && abs);
  EXPECT_LT(log->rank, abs->rank);
}

// Units are checked against the field they head: clock needs no unit, wall must have one, and SMYS
// refuses bar, which pressure accepts.
TEST(HeaderRecognition, UnitsFitTheirFields) {
  EXPECT_TRUE(UnitFitsField(F::kDistance, U::kFoot));
  EXPECT_FALSE(UnitFitsField(F::kDistance, U::kMillimetre));
  EXPECT_TRUE(UnitFitsField(F::kDepth, U::kPercent));
  EXPECT_FALSE(UnitFitsField(F::kLength, U::kPercent));
  EXPECT_FALSE(UnitFitsField(F::kWall, U::kNone));
  EXPECT_TRUE(UnitFitsField(F::kClock, U::kNone));
  EXPECT_FALSE(UnitFitsField(F::kSmys, U::kBar));
  EXPECT_TRUE(UnitFitsField(F::kPressure, U::kBar));
}

// An event text as a tally's event column gives it, and the class ClassifyEvent must assign to it.
struct EventCase {
  const char* name;
  const char* event;
  TallyEvent kind;
};

// "Metal Loss Manufacturing" and "Manufacturing anomaly - metal loss" contain the words of a metal
// loss yet are kOther, and "Metal Loss Cluster" is a cluster, so the more specific phrase outranks
// the plain one. A longitudinal weld is kOther, not a girth weld.
const EventCase kEventCases[] = {
    {"MetalLoss", "Metal Loss", TallyEvent::kMetalLoss},
    {"MetalLossHyphen", "METAL-LOSS", TallyEvent::kMetalLoss},
    {"Corrosion", "External Corrosion", TallyEvent::kMetalLoss},
    {"PolishLoss", "Ubytek metalu", TallyEvent::kMetalLoss},
    {"Cluster", "Cluster", TallyEvent::kCluster},
    {"MetalLossCluster", "Metal Loss Cluster", TallyEvent::kCluster},
    {"Manufacturing", "Metal Loss Manufacturing", TallyEvent::kOther},
    {"ManufacturingAnomaly", "Manufacturing anomaly - metal loss",
     TallyEvent::kOther},
    {"GirthWeld", "Girth Weld", TallyEvent::kGirthWeld},
    {"Girthweld", "GIRTHWELD", TallyEvent::kGirthWeld},
    {"GW", "GW", TallyEvent::kGirthWeld},
    {"PolishWeld", "Spoina obwodowa", TallyEvent::kGirthWeld},
    {"LongitudinalWeldIsNoJoint", "Longitudinal weld", TallyEvent::kOther},
    {"Valve", "Valve", TallyEvent::kOther},
    {"Dent", "Dent", TallyEvent::kOther},
};

class EventClassification : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventClassification, TellsDefectsWeldsAndTheRest) {
  EXPECT_EQ(ClassifyEvent(GetParam().event), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Tally, EventClassification,
                         ::testing::ValuesIn(kEventCases), test_support::RowName<EventCase>);

}  // namespace
}  // namespace tubalis
