// The vendor's dimension class column of a tally: its names, its codes and
// the one warning for codes not known.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tally/columns.h"
#include "tally_testing.h"

namespace tubalis {
namespace {

using testing::LoadCsv;

TEST(ShapeClassColumn, IsKnownByTheVendorsNames) {
  for (const char* header :
       {"Dimension Classification", "dimension class", "Anomaly  Class",
        "DIMENSION CLASSIFICATION [-]"}) {
    SCOPED_TRACE(header);
    const auto match = MatchColumnName(SplitHeader(header).name);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->field, TallyField::kShapeClass);
  }
}

// Rows 2..8 (the header is row 1): six metal losses; the girth weld carries
// no class even where its cell holds one.
constexpr char kTally[] =
    "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm],Width [mm],"
    "Dimension Classification\n"
    "10,Metal Loss,8,20,30,30,GENE\n"
    "20,Metal Loss,8,20,60,20,axial grooving\n"
    "30,Girth Weld,8,,,,PITT\n"
    "40,Metal Loss,8,20,30,30,SPIRAL\n"
    "50,Metal Loss,8,20,30,30,\n"
    "60,Metal Loss,8,20,30,30,n/a\n"
    "70,Metal Loss,8,20,30,30,Pit\n";

TEST(ShapeClassColumn, CodesAndWordsReachTheDefectsUnknownOnesWarnOnce) {
  const auto job = LoadCsv(kTally, TallyOptions{508.0});
  ASSERT_EQ(job->DefectCount, 6);
  const std::optional<ShapeClass> expected[] = {
      ShapeClass::kGeneral, ShapeClass::kAxialGrooving,
      std::nullopt,         std::nullopt,
      std::nullopt,         std::nullopt};
  for (int nr = 1; nr <= 6; ++nr) {
    SCOPED_TRACE(nr);
    EXPECT_EQ(job->Defects[nr].ShapeClassVendor, expected[nr - 1]);
  }
  ASSERT_EQ(job->LoadWarnings.size(), 1u);
  EXPECT_EQ(job->LoadWarnings[0],
            "Plik raport.csv, wiersz 5: klasa wymiarowa „SPIRAL” w kolumnie 7 "
            "(„Dimension Classification”) nie jest znana (GENE, PITT, AXGR, "
            "CIGR, PINH, AXSL, CISL); klasy wykonawcy nie odczytano w 2 "
            "wierszach.");
}

TEST(ShapeClassColumn, ATallyWithoutTheColumnGivesNoClassAndNoWarning) {
  const auto job = LoadCsv(
      "Log Dist. [m],Event,WT [mm],Depth [%],Length [mm]\n"
      "10,Metal Loss,8,20,30\n",
      TallyOptions{508.0});
  ASSERT_EQ(job->DefectCount, 1);
  EXPECT_EQ(job->Defects[1].ShapeClassVendor, std::nullopt);
  EXPECT_TRUE(job->LoadWarnings.empty());
}

}  // namespace
}  // namespace tubalis
