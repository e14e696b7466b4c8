// One in-line inspection run as the comparison of two runs sees it: the
// metal-loss anomalies and the girth welds, each as the run's own odometer
// and sizing gave them. Plain values, filled by whoever read the file, so
// that the comparison knows nothing of the job or of the file formats.
#ifndef TUBALIS_COMPARE_RUN_H_
#define TUBALIS_COMPARE_RUN_H_

#include <string>
#include <vector>

#include "common/error.h"

namespace tubalis {

// One metal-loss anomaly. Distance in m along the run's own odometer, clock
// in hours (0 to 12, 12 and 0 being the top), sizes in mm as read (the depth
// absolute, never a percentage).
struct RunAnomaly {
  int row = 0;  // the record number in its file, the header being 1
  double distance_m = 0;
  double clock_h = 0;
  bool internal = false;
  double depth_mm = 0;
  double length_mm = 0;
  double width_mm = 0;
  double wall_mm = 0;
  // A group the vendor combined; its members may be listed as well, so it
  // takes no part in alignment or matching.
  bool vendor_cluster = false;
};

// One girth weld: distance in m along the run's own odometer and the number
// of the joint that starts at it, as the vendor wrote it ("" when none).
struct RunWeld {
  int row = 0;  // as RunAnomaly::row
  double distance_m = 0;
  std::string joint;
  // Wall of the joint that starts at the weld, mm, as the weld's own row
  // gave it; 0 when the run does not tell.
  double wall_mm = 0;
};

// `name` is the file as the user knows it, used in messages only. Neither
// list need be sorted. A text file gives no welds.
struct InspectionRun {
  std::string name;
  std::vector<RunAnomaly> anomalies;
  std::vector<RunWeld> welds;
};

// The two runs cannot be compared (they show no common pattern, they are
// too short to align) or a value of the comparison is out of range. what()
// is the whole sentence the user reads, in Polish, naming the file.
class CompareError : public Error {
 public:
  using Error::Error;
};

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_RUN_H_
