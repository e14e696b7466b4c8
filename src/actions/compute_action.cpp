#include "actions/compute_action.h"

#include "assessment/assess.h"
#include "charts/chart.h"
#include "listings/result_files.h"

namespace tubalis {

bool RunComputeAction(Job& job, const ComputeHooks& hooks) {
  if (!job.DataLoaded) return false;
  // Each step needs the previous one finished; an exception ends the action
  // here and leaves the earlier results (files, table) as they are.
  AssessDefects(job);
  if (hooks.assessed) hooks.assessed();
  WriteResultFiles(job);
  if (hooks.fill_result_grid) hooks.fill_result_grid();
  DrawShortDefectChart(job, hooks.decimal, hooks.short_view);
  DrawLongDefectChart(job, hooks.decimal, hooks.long_view);
  return true;
}

}  // namespace tubalis
