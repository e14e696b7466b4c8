// Where a crew digs: an anomaly located by its girth welds and the nearest
// reference markers of the tally, and the repair and casing regions it lies
// under.
#ifndef TUBALIS_PLANNING_FIELD_LOCATION_H_
#define TUBALIS_PLANNING_FIELD_LOCATION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/job.h"

namespace tubalis {

// The margin a structural region is widened by at each end when judging
// whether it covers an anomaly (m): our assumption for the odometer's local
// error between a repair's ends and the anomaly.
inline constexpr double kDefaultRegionMargin = 0.15;

// A marker seen from an anomaly's upstream end.
struct MarkerDistance {
  int marker = -1;        // index into Job::Markers
  double distance_m = 0;  // positive (0 when the marker stands there)
};

// All distances in m, from the anomaly's upstream end (its position).
struct DefectLocation {
  // The last girth weld at or before the position; absent before the first.
  std::optional<double> upstream_weld_m;
  std::optional<double> to_upstream_weld_m;
  // The first girth weld after the position; absent after the last.
  std::optional<double> to_downstream_weld_m;
  std::optional<MarkerDistance> marker_upstream;    // at or before
  std::optional<MarkerDistance> marker_downstream;  // after
};

// Locates positions along one job's line; the welds and markers are sorted
// once here.
//   welds at 0, 12, 24 m; markers AGM 1 at 5 m, valve at 30 m:
//     Locate(14.5) -> weld 12, 2.5 from it, 9.5 to the next, AGM 1 9.5 m
//     upstream, the valve 15.5 m downstream
//     Locate(12)   -> weld 12, 0 from it (a weld at the position is its
//     upstream weld), 12 to the next
//     Locate(30.2) -> after the last weld: to_downstream_weld_m absent
class FieldLocator {
 public:
  explicit FieldLocator(const Job& job);
  DefectLocation Locate(double position_m) const;

 private:
  std::vector<double> welds_;    // sorted
  std::vector<int> markers_;     // indices into the job's, by position
  std::vector<double> marker_m_;  // their positions, sorted
};

// The regions of `job` that `defect`'s axial extent [position, position +
// length] overlaps (closed intervals: touching counts), as indices into
// Job::Regions: the structural ones first, each group in report order.
std::vector<int> RegionsOfDefect(const Job& job, const TDefect& defect);

// Whether `defect` is under a repair: its whole axial extent lies inside a
// structural region widened by `margin_m` at each end, and it is external or
// of unreported surface (an outside repair does not stop internal
// corrosion).
//   wrap 100.0 - 101.0 m, margin 0.15: external at 99.9, 200 mm long -> true;
//   at 100.9, 300 mm long (to 101.2) -> false; internal at 100.2 -> false
bool IsRepairedDefect(const Job& job, const TDefect& defect, double margin_m);

// The JSON key of a region kind: "sleeve", "composite_wrap", "recoat",
// "casing", "repair_marker".
std::string_view RegionKindKey(RegionKind kind);
// Its Polish name for pages and sheets: "tuleja", "opaska kompozytowa",
// "ponowna izolacja", "rura ochronna", "znacznik naprawy".
std::string_view RegionKindName(RegionKind kind);

// A clock position as reports and the crew's sheets write it: the dial's
// hours as h:mm, 12 for 0.
//   3.5 -> "3:30", 0 -> "12:00", 11.999 -> "12:00"
std::string ClockText(double hours);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_FIELD_LOCATION_H_
