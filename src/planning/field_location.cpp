/*
 * Turns a defect's position and extent into what a crew needs in the field: the girth welds and
 * reference markers around it, and the regions it lies under. The constructor sorts the weld and
 * marker positions once, so each Locate call is two binary searches over them. The region
 * functions compare a defect's axial extent in metres against each region's start and end.
 */
#include "planning/field_location.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace tubalis {
namespace {

// Axial extent of a defect, m.
double EndOf(const TDefect& defect) {
  // Length is in mm and position in m, so 100.9 m with 300 mm ends at 101.2 m.
  return defect.Position + defect.Length / 1000.0;
}

}  // namespace

FieldLocator::FieldLocator(const Job& job) {
  welds_.reserve(job.Welds.size());
  for (const TWeld& weld : job.Welds) welds_.push_back(weld.Position);
  // Locate's upper_bound relies on this order.
  std::sort(welds_.begin(), welds_.end());
  markers_.resize(job.Markers.size());
  std::iota(markers_.begin(), markers_.end(), 0);
  // Sorts indices rather than markers, so markers_[k] and marker_m_[k] stay paired; stable_sort
  // keeps markers at the same position in report order.
  std::stable_sort(markers_.begin(), markers_.end(), [&job](int a, int b) {
    return job.Markers[static_cast<std::size_t>(a)].Position <
           job.Markers[static_cast<std::size_t>(b)].Position;
  });
  for (const int m : markers_) {
    marker_m_.push_back(job.Markers[static_cast<std::size_t>(m)].Position);
  }
}

DefectLocation FieldLocator::Locate(double position_m) const {
  DefectLocation location;
  // First weld after the position; the one before it is at or before.
  const auto after =
      std::upper_bound(welds_.begin(), welds_.end(), position_m);
  // When after is at begin, the position lies before the first weld, so both upstream fields stay
  // absent.
  if (after != welds_.begin()) {
    location.upstream_weld_m = *(after - 1);
    location.to_upstream_weld_m = position_m - *(after - 1);
  }
  // A weld exactly at the position counts as upstream, so this distance is always positive.
  if (after != welds_.end()) location.to_downstream_weld_m = *after - position_m;
  const auto marker_after =
      std::upper_bound(marker_m_.begin(), marker_m_.end(), position_m);
  // upper_bound puts a marker standing at the position on the upstream side, at distance 0.
  if (marker_after != marker_m_.begin()) {
    const std::size_t k =
        static_cast<std::size_t>(marker_after - marker_m_.begin()) - 1;
    location.marker_upstream = MarkerDistance{markers_[k], position_m - marker_m_[k]};
  }
  if (marker_after != marker_m_.end()) {
    const std::size_t k =
        static_cast<std::size_t>(marker_after - marker_m_.begin());
    location.marker_downstream =
        MarkerDistance{markers_[k], marker_m_[k] - position_m};
  }
  return location;
}

std::vector<int> RegionsOfDefect(const Job& job, const TDefect& defect) {
  std::vector<int> structural;
  std::vector<int> other;
  const double begin = defect.Position;
  const double end = EndOf(defect);
  for (std::size_t r = 0; r < job.Regions.size(); ++r) {
    const TRegion& region = job.Regions[r];
    // Closed intervals: an extent that only touches a region's end still counts.
    if (end < region.Start || begin > region.End) continue;
    (IsStructuralRegion(region.Kind) ? structural : other)
        .push_back(static_cast<int>(r));
  }
  // Structural regions come first, then the others, each group kept in report order.
  structural.insert(structural.end(), other.begin(), other.end());
  return structural;
}

bool IsRepairedDefect(const Job& job, const TDefect& defect, double margin_m) {
  if (IsInternal(defect)) return false;
  const double begin = defect.Position;
  const double end = EndOf(defect);
  for (const TRegion& region : job.Regions) {
    if (!IsStructuralRegion(region.Kind)) continue;
    // Only an extent wholly inside the widened region counts; a partial overlap does not.
    if (begin >= region.Start - margin_m && end <= region.End + margin_m)
      return true;
  }
  return false;
}

std::string_view RegionKindKey(RegionKind kind) {
  switch (kind) {
    case RegionKind::kSleeve:
      return "sleeve";
    case RegionKind::kCompositeWrap:
      return "composite_wrap";
    case RegionKind::kRecoat:
      return "recoat";
    case RegionKind::kCasing:
      return "casing";
    case RegionKind::kRepairMarker:
      return "repair_marker";
  }
  // Reached only for a value that matches none of the listed kinds.
  return "";
}

std::string_view RegionKindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::kSleeve:
      return "tuleja";
    case RegionKind::kCompositeWrap:
      return "opaska kompozytowa";
    case RegionKind::kRecoat:
      return "ponowna izolacja";
    case RegionKind::kCasing:
      return "rura ochronna";
    case RegionKind::kRepairMarker:
      return "znacznik naprawy";
  }
  return "";
}

std::string ClockText(double hours) {
  // Rounds to minutes before wrapping, so 11.999 h gives 720 minutes, which wraps to 0 and reads
  // "12:00". The double modulo also wraps negative input: -0.5 h gives -30, then 690, which reads
  // "11:30".
  long minutes = std::lround(hours * 60.0);
  minutes = ((minutes % 720) + 720) % 720;
  const long h = minutes / 60;
  const long m = minutes % 60;
  return std::to_string(h == 0 ? 12 : h) + ":" + (m < 10 ? "0" : "") +
         std::to_string(m);
}

}  // namespace tubalis
