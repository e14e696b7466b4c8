// A vendor's tally names its charts after itself without its extension.
#include <gtest/gtest.h>

#include "charts/chart.h"

namespace tubalis {
namespace {

TEST(ChartFileName, ATallyGivesItsNameWithoutTheExtension) {
  Job job;
  job.DataFileName = "/dane/raport.xlsx";
  job.SourceFormat = "xlsx";
  EXPECT_EQ(ChartFileName(job, 1), "/dane/raport1.wmf");
  job.DataFileName = "/dane/raport.csv";
  job.SourceFormat = "csv";
  EXPECT_EQ(ChartFileName(job, 2), "/dane/raport2.wmf");
  job.DataFileName = "/dane/rura.txt";
  job.SourceFormat = "txt";
  EXPECT_EQ(ChartFileName(job, 1), "/dane/rura1.wmf");
}

}  // namespace
}  // namespace tubalis
