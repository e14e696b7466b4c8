/*
 * Fills test jobs as the batch command would: load the file, set SMYS to 360, compute the design
 * pressure, then copy it into MAOP. The design pressure must be computed before MAOP reads it, and
 * only ComputeExample assesses the defects.
 */
#include "fixture_jobs.h"

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "job/data_file.h"
#include "tally/tally.h"

namespace tubalis::test_support {

std::string ExampleDataFile() { return TUBALIS_EXAMPLES "/rura.txt"; }

void ComputeExample(Job& job, const std::string& data_file) {
  LoadDataFile(job, data_file);
  job.Smys = 360;
  ComputeDesignPressure(job);
  job.Maop = job.DesignPressure;
  AssessDefects(job);
}

Job ExampleJob() {
  Job job;
  ComputeExample(job);
  return job;
}

void LoadTallyAtSmys360(Job& job, const std::string& path) {
  LoadTallyFile(job, path);
  job.Smys = 360;
  ComputeJointDesignPressures(job);
  job.Maop = job.DesignPressure;
}

}  // namespace tubalis::test_support
