// Repair and casing regions, reference markers and the comments column of a
// tally: what a crew needs to find and judge an anomaly in the field.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/vendor_text.h"
#include "job/data_file.h"
#include "row_name.h"
#include "tally/tally_rows.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::LoadCsv;
using testing::TallyData;

// One event text for ClassifyRegionBoundary; name becomes the test name through RowName, and start
// is not checked when kind is nullopt.
struct BoundaryCase {
  const char* name;
  const char* event;
  std::optional<RegionKind> kind;  // nullopt: no region boundary
  bool start;
};

class RegionBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

// Presence is compared first, so a case that must give no boundary stops here without
// dereferencing.
TEST_P(RegionBoundaries, AreReadInEveryFormVendorsWrite) {
  const BoundaryCase& c = GetParam();
  const auto boundary = ClassifyRegionBoundary(c.event);
  ASSERT_EQ(boundary.has_value(), c.kind.has_value()) << c.event;
  if (!boundary) return;
  EXPECT_EQ(boundary->kind, *c.kind);
  EXPECT_EQ(boundary->start, c.start);
}

// The words may come in either order (Start Sleeve, Sleeve Start), may carry an "Area" prefix, and
// are read regardless of case and extra blanks. A Tee is no region kind, and a bare "Sleeve" says
// neither start nor end.
INSTANTIATE_TEST_SUITE_P(
    Tally, RegionBoundaries,
    ::testing::Values(
        BoundaryCase{"StartSleeve", "Start Sleeve", RegionKind::kSleeve, true},
        BoundaryCase{"EndSleeve", "End Sleeve", RegionKind::kSleeve, false},
        BoundaryCase{"AreaStartSleeve", "Area Start Sleeve",
                     RegionKind::kSleeve, true},
        BoundaryCase{"AreaEndSleeve", "Area End Sleeve", RegionKind::kSleeve,
                     false},
        BoundaryCase{"SleeveStart", "Sleeve Start", RegionKind::kSleeve, true},
        BoundaryCase{"SleeveEnd", "Sleeve End", RegionKind::kSleeve, false},
        BoundaryCase{"StartCompositeWrap", "Start Composite Wrap",
                     RegionKind::kCompositeWrap, true},
        BoundaryCase{"CompositeWrapEndUpperCaseBlanks",
                     "  COMPOSITE   WRAP  END ", RegionKind::kCompositeWrap,
                     false},
        BoundaryCase{"AreaStartRecoat", "Area Start Recoat",
                     RegionKind::kRecoat, true},
        BoundaryCase{"EndCasing", "End Casing", RegionKind::kCasing, false},
        BoundaryCase{"RepairMarkerStart", "Repair Marker Start",
                     RegionKind::kRepairMarker, true},
        BoundaryCase{"AreaStartTeeIsNoRegion", "Area Start Tee", std::nullopt,
                     true},
        BoundaryCase{"SleeveAloneIsNoBoundary", "Sleeve", std::nullopt, true},
        BoundaryCase{"MetalLossIsNone", "Metal Loss", std::nullopt, true}),
    test_support::RowName<BoundaryCase>);

struct MarkerCase {
  const char* name;
  const char* event;
  bool marker;
};

class ReferenceMarkers : public ::testing::TestWithParam<MarkerCase> {};

// Markers are above-ground and line markers, valves and tees. "Steel Bend" shows that "tee" is
// matched as a word and not inside one; repair markers and region boundaries are not markers.
TEST_P(ReferenceMarkers, AreMarkersValvesAndTees) {
  EXPECT_EQ(IsReferenceMarkerEvent(GetParam().event), GetParam().marker)
      << GetParam().event;
}

INSTANTIATE_TEST_SUITE_P(
    Tally, ReferenceMarkers,
    ::testing::Values(MarkerCase{"Agm", "AGM", true},
                      MarkerCase{"AboveGroundMarker", "Above Ground Marker",
                                 true},
                      MarkerCase{"LineMarker", "Line Marker", true},
                      MarkerCase{"Valve", "Valve", true},
                      MarkerCase{"MainlineValve", "Mainline Valve", true},
                      MarkerCase{"Tee", "Tee", true},
                      MarkerCase{"HotTapTee", "Hot-Tap Tee", true},
                      MarkerCase{"RepairMarkerIsNone", "Repair Marker", false},
                      MarkerCase{"RegionStartIsNone", "Area Start Tee", false},
                      MarkerCase{"RepairMarkerEndIsNone", "End Repair Marker",
                                 false},
                      MarkerCase{"GirthWeldIsNone", "Girth Weld", false},
                      MarkerCase{"SteelIsNoTee", "Steel Bend", false}),
    test_support::RowName<MarkerCase>);

TEST(CommentsColumn, IsKnownByItsFourNames) {
  // The header must be exactly one of these names in any case; "depth comment" shows that
  // containing one is not enough.
  for (const char* name : {"comments", "comment", "remarks", "uwagi"}) {
    EXPECT_TRUE(IsCommentsColumnName(name)) << name;
  }
  EXPECT_FALSE(IsCommentsColumnName("depth comment"));
}

// The fixture: two composite wraps (one over anomaly 1, one over the last
// member of a three-member cluster), a sleeve with no anomaly, an "End
// Recoat" without its start, two AGMs and a valve.
TEST(TallyRegions, PairsStartsWithEndsAndWarnsOfTheUnmatchedEnd) {
  // Regions come out in the order their ends are read, each with start and end positions; the
  // sleeve over no anomaly is kept as well.
  auto job = std::make_unique<Job>();
  LoadTallyFile(*job, TallyData("field_plan.csv"));
  ASSERT_EQ(job->Regions.size(), 3u);
  EXPECT_EQ(job->Regions[0].Kind, RegionKind::kCompositeWrap);
  EXPECT_EQ(job->Regions[0].Start, 13.0);
  EXPECT_EQ(job->Regions[0].End, 14.0);
  EXPECT_EQ(job->Regions[1].Kind, RegionKind::kCompositeWrap);
  EXPECT_EQ(job->Regions[1].Start, 26.125);
  EXPECT_EQ(job->Regions[1].End, 26.375);
  EXPECT_EQ(job->Regions[2].Kind, RegionKind::kSleeve);
  // The unmatched "End Recoat" gives exactly one warning, naming the file and its row, and adds no
  // region.
  ASSERT_EQ(job->LoadWarnings.size(), 1u);
  EXPECT_EQ(job->LoadWarnings[0],
            "Plik " + TallyData("field_plan.csv") +
                ", wiersz 20: koniec obszaru „End Recoat” nie ma początku; "
                "obszaru nie uwzględniono.");
  ASSERT_EQ(job->Markers.size(), 3u);
  EXPECT_EQ(job->Markers[0].Position, 5.0);
  // A marker's description is its event text, a colon and a blank, then the text of the comments
  // column.
  EXPECT_EQ(job->Markers[0].Description, "AGM: AGM 1 - AT ROAD CROSSING");
  EXPECT_EQ(job->Markers[1].Description, "Valve: MLV 3");
  EXPECT_EQ(job->Markers[2].Description,
            "Above Ground Marker: AGM 2 - LINE MARKER 7' DOWNSTREAM OF "
            "ŻABIA ŁĄKA");
  // The region rows are no defects.
  EXPECT_EQ(job->DefectCount, 7);
}

TEST(TallyRegions, NestedRegionsOfOneKindPairTheInnermostStart) {
  // The header is row 1, so the rows run from 2 to 8. An end closes the latest open start of its
  // kind: the end at 13 pairs with the start at 11, the end at 15 with the start at 10, and the
  // inner region is listed first.
  const auto job = LoadCsv(
      "log dist. [m],event,WT [mm],depth [%],length [mm],OD [mm]\n"
      "0,Girth Weld,8,,,508\n"
      "10,Start Sleeve,,,,\n"
      "11,Start Sleeve,,,,\n"
      "12,Metal Loss,,20,50,\n"
      "13,End Sleeve,,,,\n"
      "15,End Sleeve,,,,\n"
      "16,Start Casing,,,,\n");
  ASSERT_EQ(job->Regions.size(), 2u);
  EXPECT_EQ(job->Regions[0].Start, 11.0);
  EXPECT_EQ(job->Regions[0].End, 13.0);
  EXPECT_EQ(job->Regions[1].Start, 10.0);
  EXPECT_EQ(job->Regions[1].End, 15.0);
  ASSERT_EQ(job->LoadWarnings.size(), 1u);
  // The Start Casing on row 8 never ends, so it gives a warning and no region.
  EXPECT_NE(job->LoadWarnings[0].find("wiersz 8: początek obszaru „Start "
                                      "Casing” nie ma końca"),
            std::string::npos)
      << job->LoadWarnings[0];
}

// Loading a text data file over a tally clears the regions, markers and warnings the tally left in
// the job.
TEST(TallyRegions, ATextFileAfterATallyKeepsNoRegionMarkerOrWarning) {
  auto job = std::make_unique<Job>();
  LoadTallyFile(*job, TallyData("field_plan.csv"));
  ASSERT_FALSE(job->Regions.empty());
  LoadDataFile(*job, std::string(TUBALIS_EXAMPLES) + "/rura.txt");
  EXPECT_TRUE(job->Regions.empty());
  EXPECT_TRUE(job->Markers.empty());
  EXPECT_TRUE(job->LoadWarnings.empty());
}

// max is a limit in bytes on the result, including the three-byte UTF-8 ellipsis.
struct PlainCase {
  const char* name;
  std::string text;
  std::size_t max;
  std::string plain;
};

class VendorText : public ::testing::TestWithParam<PlainCase> {};

TEST_P(VendorText, IsPlainAndCut) {
  EXPECT_EQ(PlainVendorText(GetParam().text, GetParam().max),
            GetParam().plain);
}

// Tab, CR LF and other controls become one blank and trailing ones are dropped; markup is left as
// text. A byte that is not UTF-8 becomes "?". Cutting: 17 letters + 3 bytes of "…" = 20; two "ą"
// of two bytes each + 3 = 7 ≤ 8, whereas three would need 9.
INSTANTIATE_TEST_SUITE_P(
    Common, VendorText,
    ::testing::Values(
        PlainCase{"ControlsAndBreaksAreBlanks", "AGM 4\t- AT\r\nLINE\x01\x7F", 100,
                  "AGM 4 - AT LINE"},
        PlainCase{"MarkupStaysText", "<b>AGM</b> &amp;", 100,
                  "<b>AGM</b> &amp;"},
        PlainCase{"LongTextCutWithAMark", std::string(10000, 'a'), 20,
                  std::string(17, 'a') + "…"},
        PlainCase{"CutNotInsideALetter", "ąąąąą", 8, "ąą…"},
        PlainCase{"NotUtf8Replaced", "a\xFF" "b", 10, "a?b"},
        PlainCase{"C1ControlRemoved", "a\xC2\x85" "b", 10, "a b"}),
    test_support::RowName<PlainCase>);

}  // namespace
}  // namespace tubalis
