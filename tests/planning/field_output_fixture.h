// A verification made by hand for the tests of what is written from it:
// records with round numbers, filled as the re-assessment fills them, so
// that the outputs are checked apart from how the verification is made.
#ifndef TUBALIS_TESTS_PLANNING_FIELD_OUTPUT_FIXTURE_H_
#define TUBALIS_TESTS_PLANNING_FIELD_OUTPUT_FIXTURE_H_

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "planning/field_reassessment.h"

namespace tubalis::field_output {

// One measured anomaly: its slot, the field file's row, the depth compared
// (the measured one unless `taken_back_to` gives the one compared), the
// inspection's depth and the combined tolerance; within follows from them.
struct HandRecord {
  int slot = 1;
  int row = 2;
  double field_depth_mm = 0;
  double ili_depth_mm = 0;
  double combined_tolerance_mm = 1;
  std::optional<double> taken_back_to;
};

// The anomaly in `slot` on the file's row slot + 1.
inline HandRecord Measured(int slot, double field_depth_mm,
                           double ili_depth_mm, double combined_tolerance_mm,
                           std::optional<double> taken_back_to = std::nullopt) {
  return HandRecord{slot, slot + 1, field_depth_mm, ili_depth_mm,
                    combined_tolerance_mm, taken_back_to};
}

inline FieldRecord MakeRecord(const HandRecord& h) {
  FieldRecord r;
  r.slot = h.slot;
  r.row = h.row;
  r.depth_mm = h.field_depth_mm;
  r.compared_depth_mm = h.taken_back_to.value_or(h.field_depth_mm);
  r.taken_back = h.taken_back_to.has_value();
  r.ili_depth_mm = h.ili_depth_mm;
  r.combined_tolerance_mm = h.combined_tolerance_mm;
  r.error_mm = h.ili_depth_mm - r.compared_depth_mm;
  r.within = std::abs(r.error_mm) <= h.combined_tolerance_mm;
  return r;
}

// A verification of `records` over a job of `slots` defects, with the
// figures given as the caller sets them after; `assessed` a copy of `job`
// where one is given.
inline FieldReassessment MakeReassessment(const std::vector<HandRecord>& hand,
                                          int slots, const Job* job = nullptr) {
  FieldReassessment f;
  f.settings.file = "/d/pomiary.csv";
  f.certainty = 80;
  f.figures.certainty = 80;
  f.figures.confidence = 95;
  f.record_of_slot.assign(static_cast<std::size_t>(slots), -1);
  f.tolerance_of_slot.resize(static_cast<std::size_t>(slots));
  for (const HandRecord& h : hand) {
    f.record_of_slot[static_cast<std::size_t>(h.slot - 1)] =
        static_cast<int>(f.records.size());
    f.records.push_back(MakeRecord(h));
  }
  f.figures.all.n = static_cast<int>(f.records.size());
  for (const FieldRecord& r : f.records) f.figures.all.within += r.within;
  if (job) f.assessed = std::make_shared<const Job>(*job);
  return f;
}

}  // namespace tubalis::field_output

#endif  // TUBALIS_TESTS_PLANNING_FIELD_OUTPUT_FIXTURE_H_
