// Jobs the tests compute from files, set up as the batch command sets them
// up with SMYS 360 MPa entered.
#ifndef TUBALIS_TESTS_SUPPORT_FIXTURE_JOBS_H_
#define TUBALIS_TESTS_SUPPORT_FIXTURE_JOBS_H_

#include <string>

#include "job/job.h"

namespace tubalis::test_support {

// examples/rura.txt in the source tree, the bundled example. Its defects 9,
// 35 and 42 are deeper than every method's depth limit.
std::string ExampleDataFile();

// Loads the text data file `data_file` (the example, or a copy of it where
// a test writes beside it) into `job`: SMYS 360 MPa, the design pressure
// from the thinnest wall, MAOP at the design pressure, every defect
// assessed.
void ComputeExample(Job& job, const std::string& data_file = ExampleDataFile());

// A fresh job of the example, computed as above.
Job ExampleJob();

// Loads the vendor's tally at `path` into `job` with SMYS 360 MPa for the
// joints that give none, each joint's design pressure, MAOP at the design
// pressure. The defects are not assessed: AssessDefects(job) where a test
// needs the assessment.
void LoadTallyAtSmys360(Job& job, const std::string& path);

}  // namespace tubalis::test_support

#endif  // TUBALIS_TESTS_SUPPORT_FIXTURE_JOBS_H_
